// Links that leave the book, on Windows: handed to the program the system
// has for the link's scheme (ShellExecuteW, verb "open"), never to a shell
// or cmd. The system's shell also starts programs and opens local files, so
// only an absolute URL of a scheme that a browser or mail program handles
// goes there: http:// or https:// with a host, or mailto: with an address,
// and no spaces or control characters. Anything else is refused here and
// told as a link no program could be started for.
#include "app/reader/open_link.h"

#include <cctype>
#include <string_view>

#include "platform/api.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool IsBrowserUrl(std::string_view link) {
  for (const char c : link) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  for (std::string_view scheme : {"http://", "https://"})
    if (StartsWithNoCase(link, scheme))
      return link.size() > scheme.size() && link[scheme.size()] != '/';
  return StartsWithNoCase(link, "mailto:") && link.size() > 7;
}

}  // namespace

bool OpenExternalLink(const std::string& link) {
  if (!IsBrowserUrl(link)) return false;
  return plat::ShellOpenUrl(link);
}

// The shell reports at once whether it found a program: nothing is left to
// collect later.
std::vector<std::string> ReapLinkHandlers() { return {}; }

std::vector<std::string> WaitForLinkHandlers() { return {}; }

int PendingLinkHandlers() { return 0; }
