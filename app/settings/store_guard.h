// What makes a settings store file safe to use before any of its data is
// read: connections that run nothing the file itself brings (no triggers,
// views or functions the schema names), a bound on the work of every
// statement, and a check that the schema is exactly the one we write.
// Only settings_store.cpp uses it.
#pragma once

#include <sqlite3.h>

namespace settingsdb {

// The one table a store holds (created on the first write).
inline constexpr const char* CreateTable =
    "CREATE TABLE IF NOT EXISTS setting ("
    " key TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY (key, name)) WITHOUT ROWID";

// Work one connection may do, in SQLite virtual-machine steps of
// ProgressStep each: far more than our statements need on any store we
// could have written, far less than a second of work.
inline constexpr int ProgressStep = 1000;
inline constexpr int ProgressBudget = 20000;

// The largest string or blob a connection reads or makes: values above the
// read buffer (16 KiB) read as empty anyway.
inline constexpr int ValueLimit = 1 << 20;

// Sets up a fresh connection: trusted_schema off, defensive mode on,
// statements bounded (a statement past the budget fails with
// SQLITE_INTERRUPT), string length limited. steps counts the connection's
// work and must outlive it. Returns an SQLite code.
int GuardConnection(sqlite3* db, int& steps);

// SQLITE_OK when the schema is nothing or exactly our table (no other
// table, index, trigger or view); SQLITE_CORRUPT when it is anything else;
// another code when it could not be read.
int CheckSchema(sqlite3* db);

}  // namespace settingsdb
