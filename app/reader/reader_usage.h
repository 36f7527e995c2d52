// The reader's --help text, also the source of the manual pages of quillet
// and quillet-reader (scripts/help_to_man.py). The places it names (where
// the bare reader looks for a book, where settings are kept) and how the
// session's end reaches it are each system's own.
#pragma once

#include <string>

// The whole text for the program called name.
std::string ReaderUsage(const std::string& name);

// The system's paragraphs of it, each ending in a newline.
struct TUsagePlaces {
  const char* BookFolders;  // ends the sentence "...looks for book.bin in "
  const char* Settings;     // where the page and the greeting are kept, and the scale
  const char* Ending;       // what ends the reader as closing does
};
const TUsagePlaces& SystemUsagePlaces();
