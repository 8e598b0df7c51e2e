/*
 * Writes the files of one result, or one error report, into a SQLite database whose schema is
 * created first when it has none. A load opens the database, checks the schema in ensureSchema,
 * and then deletes the result's earlier rows and inserts the new ones in a single transaction, so
 * a failed load leaves the earlier rows in place. An error report is one statement and needs no
 * explicit transaction. The steps hand back an exit code, and the first one other than kExitOk
 * ends the work and becomes the result.
 */
#include "records/sqlite_loader.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "records/exit_codes.h"
#include "records/schema.h"
#include "records/sqlite_database.h"
#include "records/text_encoding.h"

namespace {

using Database = SqliteDatabase;
using Statement = SqliteStatement;

int fail(sqlite3* db, const std::string& path, const char* what) {
  return sqliteFailure(db, path, what);
}

int execute(sqlite3* db, const std::string& path, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return kExitOk;
  // The message names the statement by its first words: the search for a space starts at position
  // 7, just past "CREATE ", so a table's statement gives "CREATE TABLE". Without a space from
  // there on, as in "BEGIN IMMEDIATE" or "COMMIT", the whole text is used.
  return fail(db, path, sql.substr(0, sql.find(' ', 7)).c_str());
}

// On failure statement keeps what it held; on success it owns the new handle and finalizes it.
int prepare(sqlite3* db, const std::string& path, const std::string& sql, Statement& statement) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    return fail(db, path, "preparing a statement");
  }
  statement.reset(raw);
  return kExitOk;
}

int stepToDone(sqlite3* db, const std::string& path, sqlite3_stmt* statement, const char* what) {
  int code = sqlite3_step(statement);
  // Reset on success and failure alike, so that a prepared insert can be bound again for the next
  // record. A reset keeps the old bindings, so the caller has to bind each parameter anew.
  sqlite3_reset(statement);
  if (code == SQLITE_DONE || code == SQLITE_ROW) return kExitOk;
  return fail(db, path, what);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once. The converted string is gone when this
// function returns, before the statement is stepped.
void bindText(sqlite3_stmt* s, int index, const std::string& text) {
  if (isUtf8(text)) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  } else {
    std::string utf8 = asUtf8(text);
    sqlite3_bind_text(s, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
}

// The null flag is tested first; after that the column's type, not the value, decides which member
// is read.
void bindValue(sqlite3_stmt* s, int index, const Column& column, const Value& value) {
  if (value.null) {
    sqlite3_bind_null(s, index);
  } else if (column.type == ColumnType::kInteger) {
    sqlite3_bind_int64(s, index, value.integer);
  } else if (column.type == ColumnType::kReal) {
    sqlite3_bind_double(s, index, value.real);
  } else {
    bindText(s, index, value.text);
  }
}

int openDatabase(const std::string& path, Database& db) {
  return openSqliteDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db);
}

// The schema version of a database that has one, else 0.
int schemaVersion(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  // Preparing fails when the table does not exist, so a new database gives 0, as does a version
  // table without a row. ensureSchema then takes its long way, which tells the cases apart.
  if (sqlite3_prepare_v2(db, "SELECT version FROM schema_version", -1, &raw, nullptr) !=
      SQLITE_OK) {
    return 0;
  }
  Statement version(raw);
  return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : 0;
}

// Creates the schema on first use and refuses a database of another version.
// A database that has it is only read here: even an empty write transaction
// would wait for every reader to finish.
// Objects in the database besides this program's, or -1 when it cannot be read.
int foreignObjects(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  // The NOT EXISTS test is the same for every row, so the count is all or nothing: three other
  // tables give 3, and the same three beside a schema_version give 0. An empty database gives 0
  // too.
  if (sqlite3_prepare_v2(db,
                         "SELECT count(*) FROM sqlite_master WHERE NOT EXISTS"
                         " (SELECT 1 FROM sqlite_master WHERE name = 'schema_version')",
                         -1, &raw, nullptr) != SQLITE_OK) {
    return -1;
  }
  Statement count(raw);
  return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : -1;
}

int ensureSchema(sqlite3* db, const std::string& path) {
  if (schemaVersion(db) == kSchemaVersion) return kExitOk;
  // A database this program creates is in WAL mode, so that a long report
  // (a reader) never makes a load (a writer) wait past its timeout. The mode
  // stays with the file; it is set before the schema's transaction, which
  // it cannot be set inside.
  if (foreignObjects(db) == 0) {
    // The result is not checked: if the mode cannot be changed, the database keeps the one it has
    // and the work goes on.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  }
  // IMMEDIATE takes the write lock now, so what is read below cannot be changed by another
  // connection before the COMMIT. The objects are counted again because another process may have
  // written to the file since the first count. If it created this schema meanwhile, the CREATE
  // statements do nothing and its version row is found.
  int code = execute(db, path, "BEGIN IMMEDIATE");
  if (code != kExitOk) return code;
  int foreign = foreignObjects(db);
  if (foreign != 0) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (foreign < 0) return fail(db, path, "reading the database's tables");
    std::fprintf(stderr,
                 "vantrel-records: %s: a SQLite database of something else (%d tables, views"
                 " or indexes, none of vantrel-records): refused; give a new or empty file\n",
                 path.c_str(), foreign);
    return kExitDatabase;
  }
  for (const std::string& statement : schemaStatements(Dialect::kSqlite)) {
    code = execute(db, path, statement);
    if (code != kExitOk) break;
  }
  Statement version;
  if (code == kExitOk) code = prepare(db, path, "SELECT version FROM schema_version", version);
  if (code == kExitOk) {
    int step = sqlite3_step(version.get());
    // A row means the schema was there before. With another version the code is set to an error,
    // and the ROLLBACK below also takes back tables the loop above has just added.
    if (step == SQLITE_ROW) {
      int found = sqlite3_column_int(version.get(), 0);
      if (found != kSchemaVersion) {
        std::fprintf(stderr, "vantrel-records: %s: schema version %d, this program writes %d\n",
                     path.c_str(), found, kSchemaVersion);
        code = kExitDatabase;
      }
    } else if (step == SQLITE_DONE) {
      // No row means the version table is new, so this transaction records the version along with
      // the tables.
      Statement insert;
      code = prepare(db, path, "INSERT INTO schema_version (version) VALUES (?1)", insert);
      if (code == kExitOk) {
        sqlite3_bind_int(insert.get(), 1, kSchemaVersion);
        code = stepToDone(db, path, insert.get(), "recording the schema version");
      }
    } else {
      code = fail(db, path, "reading the schema version");
    }
  }
  // The SELECT may still stand on its row; finalizing it ends the read before the transaction is
  // closed.
  version.reset();
  if (code != kExitOk) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
  }
  return execute(db, path, "COMMIT");
}

// The record rows go first, since they are found through the result's rows in result_file. A
// result that was never loaded matches nothing, which is no error.
int deleteResult(sqlite3* db, const std::string& path, const std::string& resultName) {
  for (const RecordLayout& layout : recordLayouts()) {
    Statement erase;
    int code = prepare(db, path,
                       std::string("DELETE FROM ") + layout.table +
                           " WHERE file_id IN (SELECT file_id FROM result_file"
                           " WHERE result_name = ?1)",
                       erase);
    if (code != kExitOk) return code;
    bindText(erase.get(), 1, resultName);
    code = stepToDone(db, path, erase.get(), "deleting earlier rows");
    if (code != kExitOk) return code;
  }
  Statement erase;
  int code = prepare(db, path, "DELETE FROM result_file WHERE result_name = ?1", erase);
  if (code != kExitOk) return code;
  bindText(erase.get(), 1, resultName);
  return stepToDone(db, path, erase.get(), "deleting earlier files");
}

int insertFile(sqlite3* db, const std::string& path, const std::string& resultName, int index,
               const LoadedFile& file, std::vector<Statement>& inserts) {
  Statement row;
  int code = prepare(db, path,
                     "INSERT INTO result_file (result_name, file_index, file_name, line_count,"
                     " segment_count, cut_writes) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     row);
  if (code != kExitOk) return code;
  bindText(row.get(), 1, resultName);
  sqlite3_bind_int(row.get(), 2, index);
  bindText(row.get(), 3, file.path);
  sqlite3_bind_int64(row.get(), 4, file.content.lineCount);
  sqlite3_bind_int(row.get(), 5, file.content.segmentCount);
  sqlite3_bind_int(row.get(), 6, file.content.cutWrites);
  code = stepToDone(db, path, row.get(), "recording the file");
  if (code != kExitOk) return code;
  // Read before the records are inserted, as each of those inserts changes the last rowid.
  sqlite3_int64 fileId = sqlite3_last_insert_rowid(db);

  for (const Record& record : file.content.records) {
    const RecordLayout& layout = layoutOf(record.type);
    // prepareInserts stored the statement under the same record type, so this index picks the
    // insert for the record's table.
    sqlite3_stmt* s = inserts[static_cast<size_t>(record.type)].get();
    sqlite3_bind_int64(s, 1, fileId);
    sqlite3_bind_int(s, 2, record.segment);
    sqlite3_bind_int64(s, 3, record.line);
    // Parameters 1 to 3 are bound above; a layout with two columns continues with 4 and 5.
    // record.values has to follow the order of layout.columns and be as long.
    int column = 4;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
      bindValue(s, column++, layout.columns[i], record.values[i]);
    }
    code = stepToDone(db, path, s, "inserting a record");
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

int prepareInserts(sqlite3* db, const std::string& path, std::vector<Statement>& inserts) {
  // Sized once so that each statement can be placed by its type, whatever the order of the
  // layouts; the types have to lie between 0 and the number of layouts less one.
  inserts.resize(recordLayouts().size());
  for (const RecordLayout& layout : recordLayouts()) {
    size_t count = tableColumns(layout).size();
    std::string marks;
    // For five columns this gives "?1, ?2, ?3, ?4, ?5", numbered as insertFile binds them.
    for (size_t i = 1; i <= count; ++i) marks += (i > 1 ? ", ?" : "?") + std::to_string(i);
    int code = prepare(db, path,
                       std::string("INSERT INTO ") + layout.table + " (" + columnList(layout) +
                           ") VALUES (" + marks + ")",
                       inserts[static_cast<size_t>(layout.type)]);
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

// The inserts are local, so they are finalized before the caller commits or rolls back. A request
// without files still deletes the result's earlier rows.
int loadInTransaction(sqlite3* db, const std::string& path, const LoadRequest& request) {
  std::vector<Statement> inserts;
  int code = prepareInserts(db, path, inserts);
  if (code == kExitOk) code = deleteResult(db, path, request.resultName);
  for (size_t i = 0; i < request.files.size() && code == kExitOk; ++i) {
    code = insertFile(db, path, request.resultName, static_cast<int>(i), request.files[i], inserts);
  }
  return code;
}

}  // namespace

int loadIntoSqlite(const std::string& path, const LoadRequest& request) {
  Database db;
  int code = openDatabase(path, db);
  if (code == kExitOk) code = ensureSchema(db.get(), path);
  // ensureSchema has closed its own transaction by now; SQLite does not allow a BEGIN inside
  // another.
  if (code == kExitOk) code = execute(db.get(), path, "BEGIN IMMEDIATE");
  if (code != kExitOk) return code;
  code = loadInTransaction(db.get(), path, request);
  if (code != kExitOk) {
    sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
  }
  // If the COMMIT fails, closing the connection on return rolls back what is still open.
  return execute(db.get(), path, "COMMIT");
}

int recordErrorInSqlite(const std::string& path, const ErrorReport& report) {
  Database db;
  int code = openDatabase(path, db);
  if (code == kExitOk) code = ensureSchema(db.get(), path);
  Statement row;
  if (code == kExitOk) {
    // wu_id is the table's key, so a second report for a work unit replaces the first and gets a
    // new recorded_at. The parameters follow the order of this column list, not that of the table.
    code = prepare(db.get(), path,
                   "INSERT OR REPLACE INTO result_error (wu_name, error_mask, wu_id, batch_id)"
                   " VALUES (?1, ?2, ?3, ?4)",
                   row);
  }
  if (code != kExitOk) return code;
  bindText(row.get(), 1, report.wuName);
  sqlite3_bind_int64(row.get(), 2, report.errorMask);
  sqlite3_bind_int64(row.get(), 3, report.wuId);
  sqlite3_bind_int64(row.get(), 4, report.batchId);
  return stepToDone(db.get(), path, row.get(), "recording the error");
}
