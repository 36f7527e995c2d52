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
// A store that fails its integrity check (not a database, cut short, corrupt,
// or with a journal beside it that is no journal), or whose schema is not
// exactly our one table (a trigger, a view, another table or index: things
// that would run or be read in its place), is never deleted or written in
// place: it is renamed aside whole, journal included, and the store starts
// afresh. Nothing of such a store runs: connections do not trust the
// schema, and the check looks only at sqlite_schema before our statements
// touch the table. Every statement's work is bounded (store_guard.h); one
// that runs past the bound marks the store as not ours. The check runs
// before anything is read or written, under a lock of our own (flock on
// the file, apart from SQLite's own locks), which every reader and writer
// holds for its whole use of the file: a journal found under it belongs to
// no living writer, so it is either a hot journal SQLite rolls back, or
// garbage.
//
// A store the user may not write (a read-only file) is still read, never
// written or moved, and the first time this is met a line on standard
// error says so.
#include "app/settings/settings_store.h"

#include "app/settings/store_guard.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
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
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// One connection with its work count (which the progress handler holds and
// so must outlive the connection: declared first, destroyed last).
struct Db {
  int Steps = 0;
  std::unique_ptr<sqlite3, DbCloser> Handle;
  sqlite3* get() const { return Handle.get(); }
};

// Damage, or a statement stopped by the work bound (no store of ours needs
// that much).
bool IsDamage(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_INTERRUPT;
}

// Outcome of one attempt: done, failed (store unchanged, give up) or the
// file is damaged (move it aside).
enum class Outcome { Done, Failed, Damaged };

Outcome FromCode(int rc) {
  if (IsDamage(rc)) return Outcome::Damaged;
  return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW ? Outcome::Done : Outcome::Failed;
}

std::atomic<bool> Unsynced{false};

enum class Access { ReadOnly, ReadWrite, Create };

Outcome Open(const std::string& file, Access access, Db& db) {
  sqlite3* raw = nullptr;
  const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY
                    : access == Access::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                               : SQLITE_OPEN_READWRITE;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  db.Handle.reset(raw);
  if (rc != SQLITE_OK) return FromCode(rc);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, BusyTimeoutMs);
  Outcome o = FromCode(GuardConnection(raw, db.Steps));
  if (o != Outcome::Done || access == Access::ReadOnly) return o;
  return FromCode(sqlite3_exec(raw, Unsynced ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=FULL",
                               nullptr, nullptr, nullptr));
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

Outcome TryRead(const std::string& file, const std::string& keyPath, const std::string& name,
                Access access, std::string& value, bool& found) {
  found = false;
  Db db;
  Outcome o = Open(file, access, db);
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
  Outcome o = Open(file, Access::Create, db);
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
  sqlite3_bind_blob(stmt.get(), 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  o = FromCode(sqlite3_step(stmt.get()));
  if (o != Outcome::Done) return o;
  stmt.reset();
  return Exec(db.get(), "COMMIT");
}

// The store's own lock: an exclusive flock on the file at the path, taken
// (waiting up to BusyTimeoutMs) only once the path still names the file
// locked, so that a store moved aside meanwhile is not the one used.
class StoreLock {
 public:
  StoreLock() = default;
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  // Closed only after SQLite has closed its own connection: closing any
  // descriptor of the file drops the process's POSIX locks on it.
  ~StoreLock() { Release(); }

  // A reader (create false) that may not open the file for writing takes
  // the lock through a read-only descriptor (flock needs no write access)
  // and is told so by ReadOnly.
  bool Take(const std::string& file, bool create) {
    Release();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs);
    for (;;) {
      readOnly_ = false;
      fd_ = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
      if (fd_ < 0 && !create && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        readOnly_ = fd_ >= 0;
      }
      if (fd_ < 0) return false;
      int rc;
      while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (rc != 0) {
        Release();
        return false;
      }
      struct stat held {
      }, named{};
      if (::fstat(fd_, &held) == 0 && ::stat(file.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return true;
      Release();  // moved aside (or replaced) while we waited: once more
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
  }

  bool ReadOnly() const { return readOnly_; }

 private:
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  bool readOnly_ = false;
};

// The first bytes of a file (fewer when it is shorter).
std::string Head(const std::string& file, std::size_t n) {
  std::string bytes(n, '\0');
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  const ssize_t got = ::read(fd, bytes.data(), n);
  ::close(fd);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

// Whether the store (its lock held) passes: the file empty or a database,
// a journal beside it empty or a journal, SQLite's integrity check and our
// schema.
Outcome CheckStore(const std::string& file, Access access) {
  static const std::string DbMagic("SQLite format 3\0", 16);
  static const std::string JournalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  const std::string head = Head(file, DbMagic.size());
  if (!head.empty() && head != DbMagic) return Outcome::Damaged;
  const std::string journal = Head(file + "-journal", JournalMagic.size());
  if (!journal.empty() && journal != JournalMagic && journal != std::string(journal.size(), '\0'))
    return Outcome::Damaged;
  Db db;
  Outcome o = Open(file, access, db);
  if (o != Outcome::Done) return o;
  o = FromCode(CheckSchema(db.get()));
  if (o != Outcome::Done) return o;
  Stmt stmt;
  o = Prepare(db.get(), "PRAGMA integrity_check(1)", stmt);
  if (o != Outcome::Done) return o;
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) return FromCode(rc) == Outcome::Done ? Outcome::Failed : FromCode(rc);
  const unsigned char* verdict = sqlite3_column_text(stmt.get(), 0);
  return verdict && std::strcmp(reinterpret_cast<const char*>(verdict), "ok") == 0
             ? Outcome::Done
             : Outcome::Damaged;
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

// Once a process: the store is read but nothing will be kept in it.
void NoteReadOnly(const std::string& file) {
  static std::atomic<bool> noted{false};
  if (noted.exchange(true)) return;
  std::fprintf(
      stderr,
      "quillet: the settings store %s is read-only: it is read, but nothing is kept in it\n",
      file.c_str());
}

}  // namespace

void StopSyncing() { Unsynced = true; }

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
  StoreLock lock;
  if (!lock.Take(file, false)) return false;
  const Access access = lock.ReadOnly() ? Access::ReadOnly : Access::ReadWrite;
  if (lock.ReadOnly()) NoteReadOnly(file);
  Outcome o = CheckStore(file, access);
  bool found = false;
  if (o == Outcome::Done) o = TryRead(file, keyPath, name, access, value, found);
  // The locked file is the one at the path; one we may not write stays.
  if (o == Outcome::Damaged && !lock.ReadOnly()) MoveAside(file);
  if (o != Outcome::Done || !found) value.clear();
  return o == Outcome::Done && found;
}

bool WriteValue(const std::string& file, const std::string& keyPath, const std::string& name,
                const std::string& value) {
  if (file.empty() || !MakeFolderFor(file)) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    StoreLock lock;
    if (!lock.Take(file, true)) {
      if (errno == EACCES || errno == EROFS || errno == EPERM) NoteReadOnly(file);
      return false;
    }
    Outcome o = CheckStore(file, Access::ReadWrite);
    if (o == Outcome::Done) o = TryWrite(file, keyPath, name, value);
    if (o == Outcome::Done) return true;
    if (o == Outcome::Failed) return false;
    MoveAside(file);
  }
  return false;
}

}  // namespace settingsdb
