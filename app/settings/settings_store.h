// The database behind the settings store: one SQLite file holding text
// values under case-insensitive key paths. Only settings_keys.cpp uses it.
#pragma once

#include <string>

namespace settingsdb {

// Reads the value (keyPath, name) from the database at file. False when the
// file, the key or the value is missing or the file cannot be read; a file
// found damaged is moved aside first.
bool ReadValue(const std::string& file, const std::string& keyPath, const std::string& name,
               std::string& value);

// Stores the value in one durable transaction, creating the file and its
// folder as needed. A damaged file is moved aside and a fresh one made.
// False when nothing could be stored.
bool WriteValue(const std::string& file, const std::string& keyPath, const std::string& name,
                const std::string& value);

// From now on, stores opened by this process are written without waiting
// for the disk (SQLite's synchronous OFF): for a throwaway store only.
void StopSyncing();

// Renames a damaged database (and its journal or log files) to
// file + ".damaged-N" with the first N not in use. Returns the new name of
// the main file, or "" when nothing was moved.
std::string MoveAside(const std::string& file);

}  // namespace settingsdb
