// The settings store: a few text values kept per user between runs, under
// the program key "Software\Quillet" and a sub-key path with backslashes
// between its levels. Key and value names are compared without regard to
// letter case. The values live in one SQLite database per user
// ($XDG_CONFIG_HOME, else ~/.config, then quillet/settings.db); every call
// opens and closes it, nothing is cached in memory.
#pragma once

#include <string>

class TBook;

// Makes text usable as a key or value name: every byte outside the kept
// characters (ASCII letters, digits and \ ~ ! @ # $ % ^ & * ( ) _ + | / .)
// becomes a space, runs of spaces shrink to one, and an empty result becomes
// "Default". Idempotent.
std::string CleanKeyName(const std::string& text);

// The text stored under the cleaned sub-key and value name, or "" when there
// is none or the store cannot be read (a damaged store is moved aside and
// reads as empty).
std::string ReadSetting(const std::string& subKey, const std::string& valueName);

// Stores text (unchanged, any bytes) under the cleaned sub-key and value
// name, atomically and durably. Failures are ignored: the store keeps what
// it had.
void WriteSetting(const std::string& subKey, const std::string& valueName, const std::string& text);

// For a store made for one run and thrown away after it (a tool's scratch
// settings): from now on, writes in this process no longer wait for the
// disk. Never for a user's own store.
void SetSettingsThrowaway();

// "Books\" + cleaned title + "\" + cleaned edition, each cleaned on its own.
std::string BooksKey(const TBook& book);
std::string BooksKeyFor(const std::string& title, const std::string& edition);

// Where the store lives for the current environment ("" when neither
// XDG_CONFIG_HOME nor HOME gives a place).
std::string SettingsStorePath();
