// Owning handles of SQLite's connection and statement, and what a failed call
// means for the exit status: a busy, locked, full or unreachable database may
// succeed when retried (kExitTransient), anything else will not.
#ifndef VANTREL_RECORDS_SQLITE_HANDLES_H
#define VANTREL_RECORDS_SQLITE_HANDLES_H

#include <sqlite3.h>

#include <memory>

#include "records/exit_codes.h"

// How long a statement waits for another connection's lock.
constexpr int kSqliteBusyTimeoutMs = 120000;

struct CloseSqliteDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeSqliteStatement {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using SqliteDatabase = std::unique_ptr<sqlite3, CloseSqliteDatabase>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, FinalizeSqliteStatement>;

// sqliteCode: a primary or extended result code.
inline int sqliteExitCode(int sqliteCode) {
  switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
      return kExitTransient;
    default:
      return kExitDatabase;
  }
}

#endif
