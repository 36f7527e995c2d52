// The desktop's name for a book: its menu entry's file name stem, its icons'
// name and the class its reader's windows carry (so that a dock matches the
// window to the entry), all made from the title alone, so that quillet-bind
// and the reader agree on it without telling each other.
#pragma once

#include <string>

// quillet-book-ID for a title (code page 1252): ID is the title in
// lower-case letters and digits joined by '-', at most 64 of them ("book"
// when nothing is left).
std::string DesktopId(const std::string& title);
