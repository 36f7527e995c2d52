// quillet-bind --desktop: a menu entry for one bound book. Writes a desktop
// entry named for the book and its icons into the user's data folder
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share):
//   applications/quillet-book-ID.desktop
//   icons/hicolor/SIZExSIZE/apps/quillet-book-ID.png
// (DesktopId, book/desktop_id.h). The entry's name is the book's title, its
// command the bound executable by its absolute path, its icon the book's
// cover at the theme's sizes, and its StartupWMClass the class the reader
// gives its windows for that title, so that a dock matches the running
// book to its entry. --remove-desktop takes them away again.
#pragma once

#include <string>
#include <vector>

#include "book/desktop_id.h"

// The text of the desktop entry (UTF-8) for a book with this title and
// author (code page 1252), started as executable (an absolute path), with
// the icon named icon (of the theme, or a path), and the window class the
// reader gives its windows for that title (StartupWMClass).
std::string DesktopEntryText(const std::string& title, const std::string& author,
                             const std::string& executable, const std::string& icon);

// Reads the book bound into executable and writes its entry and its icons.
// Returns the files written, the entry first; throws std::runtime_error.
std::vector<std::string> WriteDesktopEntry(const std::string& executable);

// Takes the entry and the icons of the book at path (a bound reader or a
// book file: the title names them) away again. Returns the files removed;
// throws std::runtime_error when there were none, or one cannot be removed.
std::vector<std::string> RemoveDesktopEntry(const std::string& path);
