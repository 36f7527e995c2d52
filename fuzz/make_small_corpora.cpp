// Writes the seed corpora of fuzz_settings and fuzz_fonts:
//   make_small_corpora SETTINGS_DIR FONTS_DIR
// Settings seeds are stores as the reader writes them and stores that are
// not ours (a trigger, a recursive view, another table, an index), each
// with the two bytes fuzz_settings reads first (no journal). Fonts seeds are
// sections as quillet-bind writes them, one with a repeated face.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings/settings_store.h"
#include "book/carried_fonts.h"

namespace {

constexpr const char* OurTable =
    "CREATE TABLE setting (key TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
    " data BLOB NOT NULL, PRIMARY KEY (key, name)) WITHOUT ROWID;"
    "INSERT INTO setting VALUES ('Software\\Quillet\\Setup', 'FirstLaunch', 'True');";

bool Seed(const std::string& dir, const std::string& name, const std::string& sql) {
  const std::string db = dir + "/" + name + ".db";
  std::filesystem::remove(db);
  sqlite3* raw = nullptr;
  const bool made = sqlite3_open(db.c_str(), &raw) == SQLITE_OK &&
                    sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(raw);
  std::ifstream in(db, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(db);
  std::ofstream(dir + "/" + name, std::ios::binary) << std::string(2, '\0') << bytes;
  return made;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_small_corpora SETTINGS_DIR FONTS_DIR\n");
    return 2;
  }
  const std::string settings = argv[1], fonts = argv[2];
  std::filesystem::create_directories(settings);
  std::filesystem::create_directories(fonts);
  bool ok = Seed(settings, "ours", OurTable);
  ok = Seed(settings, "trigger",
            std::string(OurTable) +
                "CREATE TABLE log (x); CREATE TRIGGER t AFTER UPDATE ON setting"
                " BEGIN INSERT INTO log VALUES (1); END;") &&
       ok;
  ok = Seed(settings, "view",
            "CREATE VIEW setting (key, name, data) AS WITH RECURSIVE r(n) AS"
            " (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT 'k', 'n', n FROM r;") &&
       ok;
  ok = Seed(settings, "index", std::string(OurTable) + "CREATE INDEX byData ON setting (data);") &&
       ok;
  std::ofstream(settings + "/empty", std::ios::binary) << std::string(2, '\0');

  TCarriedFonts two;
  two.Files = {{'r', 'e', 'g'}, {'b', 'o', 'l', 'd'}};
  two.Faces = {{"Liberation Serif", false, false, false, false, 0, 0},
               {"Liberation Serif", true, false, false, false, 1, 0},
               {"Arial", false, true, false, true, 0, 1}};
  Write(fonts + "/two-files", WriteCarriedFonts(two));
  two.Faces.push_back({"LIBERATION SERIF", false, false, true, false, 1, 0});
  Write(fonts + "/repeated", WriteCarriedFonts(two));
  return ok ? 0 : 1;
}
