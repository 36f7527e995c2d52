// Connection set-up and the schema check of the settings store.
#include "app/settings/store_guard.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace settingsdb {
namespace {

struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// SQLite calls this every ProgressStep instructions with the connection's
// count; returning non-zero interrupts the running statement.
int CountProgress(void* counter) {
  int& steps = *static_cast<int*>(counter);
  return ++steps > ProgressBudget ? 1 : 0;
}

using SchemaRow = std::tuple<std::string, std::string, std::string, std::string>;

std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* text = sqlite3_column_text(s, i);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
              : std::string();
}

// The rows of sqlite_schema (type, name, table, statement), in rowid order.
int SchemaOf(sqlite3* db, std::vector<SchemaRow>& rows) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &raw,
                              nullptr);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    rows.emplace_back(Column(raw, 0), Column(raw, 1), Column(raw, 2), Column(raw, 3));
    if (rows.size() > 1) return SQLITE_CORRUPT;  // more than our one table
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// What SQLite itself records for our table, asked of an empty database in
// memory once: the store must hold exactly that.
const std::vector<SchemaRow>& OurSchema() {
  static const std::vector<SchemaRow> rows = [] {
    std::vector<SchemaRow> made;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(raw, CreateTable, nullptr, nullptr, nullptr) == SQLITE_OK)
      SchemaOf(raw, made);
    sqlite3_close_v2(raw);
    return made;
  }();
  return rows;
}

}  // namespace

int GuardConnection(sqlite3* db, int& steps) {
  sqlite3_progress_handler(db, ProgressStep, CountProgress, &steps);
  int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, ValueLimit);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, ValueLimit);
  return rc;
}

int CheckSchema(sqlite3* db) {
  std::vector<SchemaRow> rows;
  const int rc = SchemaOf(db, rows);
  if (rc != SQLITE_OK) return rc;
  const std::vector<SchemaRow>& ours = OurSchema();
  if (ours.empty()) return SQLITE_ERROR;  // SQLite could not make our own table
  return rows.empty() || rows == ours ? SQLITE_OK : SQLITE_CORRUPT;
}

}  // namespace settingsdb
