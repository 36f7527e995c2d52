// Links that leave the book go to the desktop's default handler (xdg-open).
// The handler is started directly, never through a shell, with the link as
// its one argument, and is not waited for: finished handlers are reaped
// later by ReapLinkHandlers, which the reader calls on its timer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Links the shared rule refuses (base/outside_links.h: http, https and
// mailto only, bounded in length, no space or control byte) are not handed
// to any handler: this is the message the reader shows instead, naming the
// reason and the link, or "" for a link the rule allows.
std::string LinkRefusal(const std::string& link);

// A link as a message shows it: at most ShownLinkBytes (then "...": the
// message window holds about four lines and does not scroll), every
// control byte as '?' (a line break would split the message, a NUL cut it).
inline constexpr std::size_t ShownLinkBytes = 160;
std::string ShownLink(const std::string& link);

// Starts the handler for link. Returns false when nothing was started: an
// empty link, a link beginning with "-" (the handler would take it for an
// option), or no handler installed. The handler's output goes to /dev/null.
bool OpenExternalLink(const std::string& link);

// Collects every handler that has finished; never blocks. Returns the links
// whose handler failed (ended with a status other than 0, or by a signal):
// the desktop found no program for them, or that program could not open
// them.
std::vector<std::string> ReapLinkHandlers();

// Waits for every handler started so far (tests and tools that must know
// the handler has run); returns the failed links as ReapLinkHandlers does.
std::vector<std::string> WaitForLinkHandlers();

// Handlers started and not yet reaped.
int PendingLinkHandlers();
