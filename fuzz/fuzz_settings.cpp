// Opens a settings store made of the fuzzer's bytes (the first two bytes
// split the rest into the store and its journal), reads a value, writes one
// and reads it back. A store is outside input too (a folder copied from
// elsewhere, a file someone prepared): whatever it holds, nothing of it may
// run, hang, crash or leave the store unusable; a store that is not ours is
// moved aside and a fresh one is used.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/settings_store.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    std::string f = std::filesystem::temp_directory_path() /
                    ("quillet-fuzz-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

void Put(const std::string& file, const uint8_t* data, size_t size) {
  if (size == 0) return;
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  settingsdb::StopSyncing();  // a throwaway store: no waiting for the disk
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = Folder();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    std::filesystem::remove(entry.path(), ec);
  const std::string file = folder + "/settings.db";
  size_t journal = 0;
  if (size >= 2) {
    journal = (size_t{data[0]} | size_t{data[1]} << 8) % size;
    data += 2;
    size -= 2;
    journal = std::min(journal, size);
  }
  Put(file, data, size - journal);
  Put(file + "-journal", data + (size - journal), journal);

  std::string value;
  settingsdb::ReadValue(file, "Software\\Quillet\\Books\\T\\E", "LastViewedPage", value);
  if (!settingsdb::WriteValue(file, "Software\\Quillet\\Setup", "FirstLaunch", "True")) return 0;
  // What was written reads back: a store that took the write is ours.
  if (!settingsdb::ReadValue(file, "Software\\Quillet\\Setup", "FirstLaunch", value) ||
      value != "True")
    std::abort();
  return 0;
}
