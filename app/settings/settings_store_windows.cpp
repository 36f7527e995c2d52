// The settings store of the Windows reader: the values live in the
// registry, under HKEY_CURRENT_USER and the key path settings_keys.cpp
// makes ("Software\Quillet\..."), as REG_SZ text. The file argument of the
// Linux store means nothing here. A key that cannot be opened or written
// reads as empty and keeps what it had; nothing here is fatal.
#include "app/settings/settings_store.h"

#include "platform/api.h"

namespace settingsdb {

namespace {
// Values longer than the reader's read buffer read as empty (settings_keys.cpp).
constexpr std::size_t MaxValueBytes = 16384;
}  // namespace

bool ReadValue(const std::string&, const std::string& keyPath, const std::string& name,
               std::string& value) {
  return plat::ReadUserRegistryText(keyPath, name, MaxValueBytes, value);
}

bool WriteValue(const std::string&, const std::string& keyPath, const std::string& name,
                const std::string& value) {
  return plat::WriteUserRegistryText(keyPath, name, value);
}

void StopSyncing() {}  // the registry is written as it is

std::string MoveAside(const std::string&) { return ""; }  // the registry keeps its own keys whole

}  // namespace settingsdb
