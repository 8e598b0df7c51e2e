/*
 * Opens a SQLite connection, turns its failures into a message and one of two exit statuses, and
 * reads the schema version. A caller opens first and passes the handle on to the others. Once
 * there is a connection, opening and version reading both tell their failures through the same
 * function, which takes the cause from the connection itself.
 */
#include "records/database/sqlite_database.h"

#include <cstdio>

#include "records/database/schema.h"
#include "records/reading/exit_codes.h"

namespace {

constexpr int kBusyTimeoutMs = 120000;

}  // namespace

int openSqliteDatabase(const std::string& path, int flags, SqliteDatabase& db) {
  sqlite3* raw = nullptr;
  int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // Owned before the code is looked at: a failed open usually still gives a handle, which must be
  // closed, but not before its error message has been read.
  db.reset(raw);
  if (code != SQLITE_OK) {
    if (raw == nullptr) {
      std::fprintf(stderr, "vantrel-records: %s: cannot open the database\n", path.c_str());
      return kExitTransient;
    }
    return sqliteFailure(raw, path, "cannot open the database");
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  sqlite3_extended_result_codes(raw, 1);
  return kExitOk;
}

int sqliteFailure(sqlite3* db, const std::string& path, const std::string& what) {
  std::fprintf(stderr, "vantrel-records: %s: %s: %s\n", path.c_str(), what.c_str(),
               sqlite3_errmsg(db));
  // The low byte of an extended code is its primary code: SQLITE_IOERR_READ, 266, becomes 10,
  // SQLITE_IOERR.
  switch (sqlite3_extended_errcode(db) & 0xff) {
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

int readSqliteSchemaVersion(sqlite3* db, const std::string& path, int& version) {
  const char* what = "reading the schema version";
  version = kNoSchema;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                         " AND name = 'schema_version'",
                         -1, &raw, nullptr) != SQLITE_OK) {
    return sqliteFailure(db, path, what);
  }
  SqliteStatement exists(raw);
  if (sqlite3_step(raw) != SQLITE_ROW) return sqliteFailure(db, path, what);
  if (sqlite3_column_int(raw, 0) == 0) return kExitOk;
  // raw can be used again here because exists owns the first statement.
  if (sqlite3_prepare_v2(db, "SELECT version FROM schema_version", -1, &raw, nullptr) !=
      SQLITE_OK) {
    return sqliteFailure(db, path, what);
  }
  SqliteStatement read(raw);
  int step = sqlite3_step(raw);
  if (step != SQLITE_ROW && step != SQLITE_DONE) return sqliteFailure(db, path, what);
  version = step == SQLITE_ROW ? sqlite3_column_int(raw, 0) : 0;
  return kExitOk;
}
