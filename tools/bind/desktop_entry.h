// quillet-bind --desktop: a menu entry for one bound book. Writes a desktop
// entry named for the book and its icon into the user's data folder
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share):
//   applications/quillet-book-ID.desktop
//   icons/hicolor/128x128/apps/quillet-book-ID.png
// ID is the title in lower-case letters and digits joined by '-' ("book"
// when nothing is left). The entry's name is the book's title, its command
// the bound executable by its absolute path.
#pragma once

#include <string>
#include <vector>

// The entry's file name stem for a title (code page 1252): quillet-book-ID.
std::string DesktopId(const std::string& title);

// The text of the desktop entry (UTF-8) for a book with this title and
// author (code page 1252), started as executable (an absolute path), with
// the icon at iconPath.
std::string DesktopEntryText(const std::string& title, const std::string& author,
                             const std::string& executable, const std::string& iconPath);

// Reads the book bound into executable and writes its entry and icon.
// Returns the files written; throws std::runtime_error.
std::vector<std::string> WriteDesktopEntry(const std::string& executable);
