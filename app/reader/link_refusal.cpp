// What the reader says about a link out of the book, on every system: the
// shared rule's refusal (base/outside_links.h) and the link as a message
// shows it.
#include "app/reader/open_link.h"

#include "base/outside_links.h"

std::string ShownLink(const std::string& link) {
  std::string shown = link.substr(0, ShownLinkBytes);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = '?';
  if (link.size() > ShownLinkBytes) shown += "...";
  return shown;
}

std::string LinkRefusal(const std::string& link) {
  const OutsideLinkVerdict verdict = JudgeOutsideLink(link);
  if (verdict == OutsideLinkVerdict::Allowed) return "";
  return "This link is not opened, as it " + OutsideLinkRefusal(verdict) + ":\r\n" +
         ShownLink(link);
}
