// SQLite storage of the settings. Each call opens the file, does one short
// statement or transaction and closes it again, so two readers running at
// once see each other's values and the one that writes last wins.
//
// Durability: rollback journal (SQLite's default mode, which also works on
// network home folders) with synchronous FULL; a process killed at any point
// leaves either the old or the new value, and the next opener rolls a hot
// journal back. Writers take the write lock up front (BEGIN IMMEDIATE) and
// wait up to BusyTimeoutMs for each other instead of failing.
//
// A file that SQLite reports as damaged (not a database, or corrupt) is never
// deleted or overwritten: it is renamed aside, and the store starts afresh.
#include "app/settings/settings_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

namespace settingsdb {
namespace {

constexpr int BusyTimeoutMs = 10000;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

bool IsDamage(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Outcome of one attempt: done, failed (store unchanged, give up) or the
// file is damaged (move it aside).
enum class Outcome { Done, Failed, Damaged };

Outcome FromCode(int rc) {
  if (IsDamage(rc)) return Outcome::Damaged;
  return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW ? Outcome::Done
                                                                   : Outcome::Failed;
}

// The identity of the file a connection was opened on, so that a file found
// damaged is only moved aside if it is still the one at the path (another
// process may have moved it and made a fresh one meanwhile).
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool valid = false;
};

FileId IdOf(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, true};
}

bool SameFile(const FileId& a, const FileId& b) {
  return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino;
}

Outcome Open(const std::string& file, bool create, Db& db) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  db.reset(raw);
  if (rc != SQLITE_OK) return FromCode(rc);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, BusyTimeoutMs);
  return FromCode(sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr));
}

Outcome Exec(sqlite3* db, const char* sql) {
  return FromCode(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

Outcome Prepare(sqlite3* db, const char* sql, Stmt& stmt) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  stmt.reset(raw);
  return FromCode(rc);
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

constexpr const char* CreateTable =
    "CREATE TABLE IF NOT EXISTS setting ("
    " key TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY (key, name)) WITHOUT ROWID";

Outcome TryRead(const std::string& file, const std::string& keyPath, const std::string& name,
                std::string& value, bool& found) {
  found = false;
  Db db;
  Outcome o = Open(file, false, db);
  if (o != Outcome::Done) return o;
  Stmt stmt;
  o = Prepare(db.get(), "SELECT data FROM setting WHERE key = ?1 AND name = ?2", stmt);
  if (o != Outcome::Done) {
    // A database without our table (never written) is simply empty.
    return o;
  }
  BindText(stmt.get(), 1, keyPath);
  BindText(stmt.get(), 2, name);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(stmt.get(), 0);
    const int size = sqlite3_column_bytes(stmt.get(), 0);
    value.assign(static_cast<const char*>(data), data ? static_cast<size_t>(size) : 0);
    found = true;
    return Outcome::Done;
  }
  return FromCode(rc);
}

Outcome TryWrite(const std::string& file, const std::string& keyPath, const std::string& name,
                 const std::string& value) {
  Db db;
  Outcome o = Open(file, true, db);
  if (o != Outcome::Done) return o;
  o = Exec(db.get(), "BEGIN IMMEDIATE");
  if (o != Outcome::Done) return o;
  // From here every early return closes the connection with the transaction
  // open, which rolls it back.
  o = Exec(db.get(), CreateTable);
  if (o != Outcome::Done) return o;
  Stmt stmt;
  o = Prepare(db.get(),
              "INSERT INTO setting (key, name, data) VALUES (?1, ?2, ?3)"
              " ON CONFLICT (key, name) DO UPDATE SET data = excluded.data",
              stmt);
  if (o != Outcome::Done) return o;
  BindText(stmt.get(), 1, keyPath);
  BindText(stmt.get(), 2, name);
  sqlite3_bind_blob(stmt.get(), 3, value.data(), static_cast<int>(value.size()),
                    SQLITE_TRANSIENT);
  o = FromCode(sqlite3_step(stmt.get()));
  if (o != Outcome::Done) return o;
  stmt.reset();
  return Exec(db.get(), "COMMIT");
}

bool MakeFolderFor(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  // The store is the user's own: keep others out of its folder.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  return true;
}

bool Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

// Moves the file aside unless it is no longer the one found damaged.
void MoveAsideIfSame(const std::string& file, const FileId& damaged) {
  if (SameFile(IdOf(file), damaged)) MoveAside(file);
}

}  // namespace

std::string MoveAside(const std::string& file) {
  if (!Exists(file)) return "";
  std::string target;
  for (int n = 1; n < 10000; ++n) {
    target = file + ".damaged-" + std::to_string(n);
    if (!Exists(target) && !Exists(target + "-journal") && !Exists(target + "-wal")) break;
    target.clear();
  }
  if (target.empty()) return "";
  std::error_code ec;
  std::filesystem::rename(file, target, ec);
  if (ec) return "";
  // A journal or log left beside the damaged file belongs to it: replayed
  // onto a fresh database it would damage that one too.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    if (Exists(file + suffix)) std::filesystem::rename(file + suffix, target + suffix, ec);
  }
  return target;
}

bool ReadValue(const std::string& file, const std::string& keyPath, const std::string& name,
               std::string& value) {
  value.clear();
  if (file.empty() || !Exists(file)) return false;
  const FileId id = IdOf(file);
  bool found = false;
  if (TryRead(file, keyPath, name, value, found) == Outcome::Damaged) {
    MoveAsideIfSame(file, id);
    value.clear();
    return false;
  }
  if (!found) value.clear();
  return found;
}

bool WriteValue(const std::string& file, const std::string& keyPath, const std::string& name,
                const std::string& value) {
  if (file.empty() || !MakeFolderFor(file)) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const FileId id = IdOf(file);
    const Outcome o = TryWrite(file, keyPath, name, value);
    if (o == Outcome::Done) return true;
    if (o == Outcome::Failed) return false;
    MoveAsideIfSame(file, id);
  }
  return false;
}

}  // namespace settingsdb
