#include "book/desktop_id.h"

std::string DesktopId(const std::string& title) {
  std::string id;
  bool gap = false;
  for (char c : title) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')) {
      if (gap && !id.empty()) id += '-';
      id += static_cast<char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
      gap = false;
    } else {
      gap = true;
    }
    if (id.size() >= 64) break;
  }
  return "quillet-book-" + (id.empty() ? std::string("book") : id);
}
