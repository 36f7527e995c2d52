// Settings store: name cleaning, key paths and the per-user location. The
// values themselves are kept by settings_store.cpp.
#include "app/settings/settings_keys.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <string_view>

#include "app/settings/settings_store.h"
#include "book/book_model.h"

namespace {

// Exactly the characters a key or value name keeps (the number sign and the
// full stop appear twice; that changes nothing).
constexpr std::string_view KeptCharacters =
    "\\~!@#$%^&*()_+|/._#qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890";

constexpr std::string_view ProgramKey = "Software\\Quillet";

// Values larger than this (with their terminating zero) read as empty, as
// they would from a fixed read buffer.
constexpr size_t ReadBufferSize = 16384;

// The full key path: program key, backslash, sub-key; empty levels (from a
// leading, trailing or doubled backslash) are dropped, so every path names
// a proper chain of keys.
std::string KeyPath(const std::string& cleanedSubKey) {
  std::string path(ProgramKey);
  size_t start = 0;
  while (start <= cleanedSubKey.size()) {
    size_t end = cleanedSubKey.find('\\', start);
    if (end == std::string::npos) end = cleanedSubKey.size();
    if (end > start) {
      path += '\\';
      path.append(cleanedSubKey, start, end - start);
    }
    start = end + 1;
  }
  return path;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
#ifndef _WIN32  // the Windows store is the registry and needs no folder
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
#endif
  return "";
}

}  // namespace

std::string CleanKeyName(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const char kept = KeptCharacters.find(c) != std::string_view::npos ? c : ' ';
    // A space after a space is the first of a pair: only one of a run stays.
    if (kept == ' ' && !out.empty() && out.back() == ' ') continue;
    out += kept;
  }
  return out.empty() ? "Default" : out;
}

std::string SettingsStorePath() {
  std::string base;
  // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/quillet/settings.db";
}

std::string ReadSetting(const std::string& subKey, const std::string& valueName) {
  std::string value;
  if (!settingsdb::ReadValue(SettingsStorePath(), KeyPath(CleanKeyName(subKey)),
                             CleanKeyName(valueName), value))
    return "";
  if (value.size() + 1 > ReadBufferSize) return "";
  return value;
}

void WriteSetting(const std::string& subKey, const std::string& valueName,
                  const std::string& text) {
  settingsdb::WriteValue(SettingsStorePath(), KeyPath(CleanKeyName(subKey)),
                         CleanKeyName(valueName), text);
}

std::string BooksKeyFor(const std::string& title, const std::string& edition) {
  return "Books\\" + CleanKeyName(title) + "\\" + CleanKeyName(edition);
}

void SetSettingsThrowaway() { settingsdb::StopSyncing(); }

std::string BooksKey(const TBook& book) {
  return BooksKeyFor(book.Header.Title, book.Header.Edition);
}
