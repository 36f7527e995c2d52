// Links that leave the book, on Windows: handed to the program the system
// has for the link's scheme (ShellExecuteW, verb "open"), never to a shell
// or cmd. The system's shell also starts programs and opens local files, so
// only a link the shared rule allows (base/outside_links.h: http, https or
// mailto, no space or control byte) goes there; the reader refuses the rest
// before it gets here (LinkRefusal), and this checks again, so that no
// caller can hand the shell a program to start.
#include "app/reader/open_link.h"

#include "base/outside_links.h"
#include "platform/api.h"

bool OpenExternalLink(const std::string& link) {
  if (JudgeOutsideLink(link) != OutsideLinkVerdict::Allowed) return false;
  return plat::ShellOpenUrl(link);
}

// The shell reports at once whether it found a program: nothing is left to
// collect later.
std::vector<std::string> ReapLinkHandlers() { return {}; }

std::vector<std::string> WaitForLinkHandlers() { return {}; }

int PendingLinkHandlers() { return 0; }
