// The Windows backend's system services: the program's own path, the
// per-user registry and the shell's URL handlers.
#include <vector>

#include "platform/win32/win32_state.h"

#include <shellapi.h>

namespace plat {

namespace {

// An open registry key, closed with its owner.
class TKey {
 public:
  TKey() = default;
  ~TKey() {
    if (Key) ::RegCloseKey(Key);
  }
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  ::HKEY Key = nullptr;
};

}  // namespace

std::string OwnProgramPath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) return win32::Utf8FromWide(std::wstring(path.data(), n));
    if (path.size() >= 32768) return "";  // longer than any path the system allows
    path.resize(path.size() * 2);
  }
}

bool ReadUserRegistryText(const std::string& keyPath, const std::string& name, std::size_t maxBytes,
                          std::string& value) {
  TKey key;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key.Key) !=
      ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  if (::RegQueryValueExA(key.Key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ || size > maxBytes)
    return false;
  std::string bytes(size, '\0');
  if (::RegQueryValueExA(key.Key, name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  bytes.resize(size);
  // The stored terminator, and anything after a zero inside.
  if (const std::size_t end = bytes.find('\0'); end != std::string::npos) bytes.resize(end);
  value = std::move(bytes);
  return true;
}

bool WriteUserRegistryText(const std::string& keyPath, const std::string& name,
                           const std::string& value) {
  TKey key;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key.Key, nullptr) != ERROR_SUCCESS)
    return false;
  return ::RegSetValueExA(key.Key, name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool ShellOpenUrl(const std::string& url) {
  const std::wstring wide = win32::WideFromCp1252(url);
  // Values above 32 mean a program was started (or asked) to open it.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace plat
