// Links that leave the book go to the desktop's default handler (xdg-open).
// The handler is started directly, never through a shell, with the link as
// its one argument, and is not waited for: finished handlers are reaped
// later by ReapLinkHandlers, which the reader calls on its timer.
#pragma once

#include <string>

// Starts the handler for link. Returns false when nothing was started: an
// empty link, a link beginning with "-" (the handler would take it for an
// option), or no handler installed. The handler's output goes to /dev/null.
bool OpenExternalLink(const std::string& link);

// Collects every handler that has finished; never blocks.
void ReapLinkHandlers();

// Waits for every handler started so far (tests and tools that must know
// the handler has run).
void WaitForLinkHandlers();

// Handlers started and not yet reaped.
int PendingLinkHandlers();
