// A SQLite database as load and report use it: owning handles, opening, and
// how a failure is told and turned into an exit status.
#ifndef VANTREL_RECORDS_SQLITE_DATABASE_H
#define VANTREL_RECORDS_SQLITE_DATABASE_H

#include <sqlite3.h>

#include <memory>
#include <string>

struct CloseSqliteDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeSqliteStatement {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using SqliteDatabase = std::unique_ptr<sqlite3, CloseSqliteDatabase>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, FinalizeSqliteStatement>;

// Opens path with sqlite3_open_v2's flags, extended result codes on, waiting
// up to two minutes for another connection's lock. Returns kExitOk, or the
// exit status after a message on standard error.
int openSqliteDatabase(const std::string& path, int flags, SqliteDatabase& db);

// Tells on standard error what failed with db's last error and returns the
// exit status: a busy, locked, full or unreachable database may pass when
// retried (kExitTransient), anything else will not (kExitDatabase).
int sqliteFailure(sqlite3* db, const std::string& path, const std::string& what);

// The version in db's schema_version table: kNoSchema without that table, 0
// when it holds no row. Returns kExitOk, or the failure told (sqliteFailure).
int readSqliteSchemaVersion(sqlite3* db, const std::string& path, int& version);

#endif
