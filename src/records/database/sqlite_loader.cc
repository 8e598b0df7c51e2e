/*
 * Writes results, rejections and errors into a SQLite file. Each entry point opens its own
 * connection and first lets ensureSchema settle the schema, whose transaction must end before the
 * data's begins, as SQLite does not nest BEGIN. A load then deletes what the result had and
 * inserts its files one by one: the file's row, its descriptors, its records and last the summary
 * computed from them. The helpers stop at the first failure and leave the rollback to the function
 * that began the transaction.
 */
#include "records/database/sqlite_loader.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "records/database/descriptors.h"
#include "records/database/schema.h"
#include "records/database/sqlite_database.h"
#include "records/database/task_summary.h"
#include "records/reading/exit_codes.h"
#include "records/reading/text_encoding.h"

namespace {

int execute(sqlite3* db, const std::string& path, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return kExitOk;
  // The message names the statement by its first words. The search starts at 7, past the space
  // after CREATE, so "CREATE TABLE IF ..." is told as "CREATE TABLE", while "BEGIN IMMEDIATE" and
  // "COMMIT" have no space from there on and are told whole.
  return sqliteFailure(db, path, sql.substr(0, sql.find(' ', 7)).c_str());
}

int prepare(sqlite3* db, const std::string& path, const std::string& sql,
            SqliteStatement& statement) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    return sqliteFailure(db, path, "preparing a statement");
  }
  statement.reset(raw);
  return kExitOk;
}

// Runs a statement that is wanted for its effect: a row it may return is dropped. The reset comes
// whatever the outcome, so that a prepared insert can be bound and run again for the next record.
// Bindings survive a reset, so a caller that runs it again must bind each parameter anew, nulls
// included.
int stepToDone(sqlite3* db, const std::string& path, sqlite3_stmt* statement, const char* what) {
  int code = sqlite3_step(statement);
  sqlite3_reset(statement);
  if (code == SQLITE_DONE || code == SQLITE_ROW) return kExitOk;
  return sqliteFailure(db, path, what);
}

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
  if (isUtf8(text)) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  } else {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; without it the statement would
    // point into utf8 after this block has destroyed it.
    std::string utf8 = asUtf8(text);
    sqlite3_bind_text(s, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
  }
}

// The column's type, not the value, decides which member is read, so values must be in the order
// of the layout's columns. Null is tested first and applies to every type.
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

int openDatabase(const std::string& path, SqliteDatabase& db) {
  return openSqliteDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db);
}

// Objects in the database besides this program's, or -1 when it cannot be read.
int foreignObjects(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  // The count is 0 as soon as something is named schema_version, whatever else the file holds;
  // otherwise it takes in each entry of sqlite_master. A file with two tables and one index of
  // another program gives 3, a new file 0.
  if (sqlite3_prepare_v2(db,
                         "SELECT count(*) FROM sqlite_master WHERE NOT EXISTS"
                         " (SELECT 1 FROM sqlite_master WHERE name = 'schema_version')",
                         -1, &raw, nullptr) != SQLITE_OK) {
    return -1;
  }
  SqliteStatement count(raw);
  return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : -1;
}

int executeAll(sqlite3* db, const std::string& path, const std::vector<std::string>& statements) {
  for (const std::string& statement : statements) {
    int code = execute(db, path, statement);
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

// Creates the schema on first use, brings an older one forward and refuses
// one of a newer version. A database that is up to date is only read here:
// even an empty write transaction would wait for every reader to finish.
int ensureSchema(sqlite3* db, const std::string& path) {
  int version = kNoSchema;
  int code = readSqliteSchemaVersion(db, path, version);
  if (code != kExitOk || version == kSchemaVersion) return code;
  // A database this program creates is in WAL mode, so that a long report
  // (a reader) never makes a load (a writer) wait past its timeout. The mode
  // stays with the file; it is set before the schema's transaction, which
  // it cannot be set inside.
  if (version <= 0 && foreignObjects(db) == 0) {
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  }
  // IMMEDIATE takes the write lock now, so the version read next cannot be changed by another
  // loader before the commit.
  code = execute(db, path, "BEGIN IMMEDIATE");
  if (code != kExitOk) return code;
  // Another loader may have done it meanwhile.
  code = readSqliteSchemaVersion(db, path, version);
  // Versions kNoSchema (-1) and 0 both mean that there is no usable schema yet. Only then can the
  // file belong to something else; a numbered version skips the check.
  int foreign = code == kExitOk && version <= 0 ? foreignObjects(db) : 0;
  if (foreign != 0) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (foreign < 0) return sqliteFailure(db, path, "reading the database's tables");
    std::fprintf(stderr,
                 "vantrel-records: %s: a SQLite database of something else (%d tables, views"
                 " or indexes, none of vantrel-records): refused; give a new or empty file\n",
                 path.c_str(), foreign);
    return kExitDatabase;
  }
  // The version row is inserted in the transaction that creates the tables, so other connections
  // see both or neither. A file whose schema_version table is empty also comes here; its existing
  // tables are passed over by IF NOT EXISTS.
  if (code == kExitOk && version <= 0) {
    code = executeAll(db, path, schemaStatements(Dialect::kSqlite));
    SqliteStatement insert;
    if (code == kExitOk) {
      code = prepare(db, path, "INSERT INTO schema_version (version) VALUES (?1)", insert);
    }
    if (code == kExitOk) {
      sqlite3_bind_int(insert.get(), 1, kSchemaVersion);
      code = stepToDone(db, path, insert.get(), "recording the schema version");
    }
  } else if (code == kExitOk && version != kSchemaVersion) {
    std::vector<std::string> upgrade = upgradeStatements(version, Dialect::kSqlite);
    // An empty list means that there is no way forward from this version; checkSchemaVersion then
    // tells why and gives the failing status. A list that runs through also updates
    // schema_version, so nothing is inserted here.
    code = upgrade.empty() ? checkSchemaVersion(path, version) : executeAll(db, path, upgrade);
  }
  if (code != kExitOk) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
  }
  // If another loader finished the work between the two version reads, neither branch above ran
  // and this ends a transaction that changed nothing.
  code = execute(db, path, "COMMIT");
  // A database brought forward goes to WAL mode too, as a new one is: a
  // long report beside a load is what this release is for. Left as it was
  // if a reader holds it now.
  if (code == kExitOk && version != 0) {
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  }
  return code;
}

// An unknown id is stored as NULL, so that the marker value does not pass for a real number in the
// tables.
void bindId(sqlite3_stmt* s, int index, int64_t id) {
  if (id == kUnknownId) {
    sqlite3_bind_null(s, index);
  } else {
    sqlite3_bind_int64(s, index, id);
  }
}

// The result's rows, files and rejection: whatever an earlier load left.
int deleteResult(sqlite3* db, const std::string& path, const std::string& resultName) {
  SqliteStatement rejection;
  int code = prepare(db, path, "DELETE FROM result_rejected WHERE result_name = ?1", rejection);
  if (code != kExitOk) return code;
  bindText(rejection.get(), 1, resultName);
  code = stepToDone(db, path, rejection.get(), "deleting an earlier rejection");
  if (code != kExitOk) return code;
  // A result loaded for the first time, as nearly every one is, has no rows
  // to look for in each table.
  SqliteStatement loaded;
  code = prepare(db, path, "SELECT 1 FROM result_file WHERE result_name = ?1 LIMIT 1", loaded);
  if (code != kExitOk) return code;
  bindText(loaded.get(), 1, resultName);
  int found = sqlite3_step(loaded.get());
  if (found == SQLITE_DONE) return kExitOk;
  if (found != SQLITE_ROW) return sqliteFailure(db, path, "looking for earlier files");
  // The rows are found through result_file, which is why that table is emptied last: without its
  // rows the file_ids of this result could no longer be looked up. One result may have several
  // files, hence IN.
  for (const std::string& table : fileTables()) {
    SqliteStatement erase;
    code = prepare(db, path,
                   "DELETE FROM " + table +
                       " WHERE file_id IN (SELECT file_id FROM result_file"
                       " WHERE result_name = ?1)",
                   erase);
    if (code != kExitOk) return code;
    bindText(erase.get(), 1, resultName);
    code = stepToDone(db, path, erase.get(), "deleting earlier rows");
    if (code != kExitOk) return code;
  }
  SqliteStatement erase;
  code = prepare(db, path, "DELETE FROM result_file WHERE result_name = ?1", erase);
  if (code != kExitOk) return code;
  bindText(erase.get(), 1, resultName);
  return stepToDone(db, path, erase.get(), "deleting earlier files");
}

// Must run inside a transaction, after deleteResult, with the statements of prepareInserts. The
// index is the file's place in the request, from 0.
int insertFile(sqlite3* db, const std::string& path, const LoadRequest& request, int index,
               const LoadedFile& file, std::vector<SqliteStatement>& inserts) {
  SqliteStatement row;
  int code = prepare(db, path,
                     "INSERT INTO result_file (result_name, file_index, file_name, line_count,"
                     " segment_count, cut_writes, wu_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                     row);
  if (code != kExitOk) return code;
  bindText(row.get(), 1, request.resultName);
  sqlite3_bind_int(row.get(), 2, index);
  bindText(row.get(), 3, file.path);
  sqlite3_bind_int64(row.get(), 4, file.content.lineCount);
  sqlite3_bind_int(row.get(), 5, file.content.segmentCount);
  sqlite3_bind_int(row.get(), 6, file.content.cutWrites);
  bindId(row.get(), 7, request.wuId);
  code = stepToDone(db, path, row.get(), "recording the file");
  if (code != kExitOk) return code;
  // Read before the next insert, which would replace the connection's last rowid. The descriptors,
  // records and summary below are all tied to the file by this id.
  sqlite3_int64 fileId = sqlite3_last_insert_rowid(db);

  FileDescriptors descriptors = numberDescriptors(file.content);
  SqliteStatement descriptor;
  code = prepare(db, path,
                 "INSERT INTO descriptor (file_id, descriptor_id, processor_model, project, app,"
                 " friendly_name, platform, plan_class) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                 descriptor);
  // Each entry of first is a record that carries the six texts of one distinct descriptor. Its id
  // is its place plus one, so ids start at 1 in every file. Records of different types hold the
  // texts at different places, so the offset is looked up for each.
  for (size_t d = 0; d < descriptors.first.size() && code == kExitOk; ++d) {
    const Record& named = *descriptors.first[d];
    int at = descriptorColumn(layoutOf(named.type));
    sqlite3_bind_int64(descriptor.get(), 1, fileId);
    sqlite3_bind_int64(descriptor.get(), 2, static_cast<sqlite3_int64>(d + 1));
    for (int i = 0; i < kDescriptorColumns; ++i) {
      bindText(descriptor.get(), 3 + i, named.values[static_cast<size_t>(at + i)].text);
    }
    code = stepToDone(db, path, descriptor.get(), "recording a task descriptor");
  }
  if (code != kExitOk) return code;

  for (size_t r = 0; r < file.content.records.size(); ++r) {
    const Record& record = file.content.records[r];
    const RecordLayout& layout = layoutOf(record.type);
    int at = descriptorColumn(layout);
    sqlite3_stmt* s = inserts[static_cast<size_t>(record.type)].get();
    sqlite3_bind_int64(s, 1, fileId);
    sqlite3_bind_int(s, 2, record.segment);
    sqlite3_bind_int64(s, 3, record.line);
    // Parameters 1 to 3 are bound above; the layout's columns follow in the order of tableColumns.
    // The parameter number advances apart from i, because six columns of the layout become one in
    // the table.
    int column = 4;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
      int index = static_cast<int>(i);
      // The id is bound once, at the first descriptor column, and then all six are skipped. With
      // at = 1 and eight columns, column 0 goes to parameter 4, the id to 5, columns 1 to 6
      // nowhere and column 7 to 6. A negative at means no descriptor: neither test holds and each
      // column is bound.
      if (index == at) sqlite3_bind_int64(s, column++, descriptors.idOf[r]);
      if (at >= 0 && index >= at && index < at + kDescriptorColumns) continue;
      bindValue(s, column++, layout.columns[i], record.values[i]);
    }
    code = stepToDone(db, path, s, "inserting a record");
    if (code != kExitOk) return code;
  }
  SqliteStatement summary;
  // Comes after the records because the query reads them back from their tables. SQLite takes $1
  // as a parameter name, and its repeated uses share one number, so a single bind serves the whole
  // query.
  code = prepare(db, path, taskSummaryFill(Dialect::kSqlite, false), summary);
  if (code != kExitOk) return code;
  sqlite3_bind_int64(summary.get(), 1, fileId);
  return stepToDone(db, path, summary.get(), "summing up the tasks");
}

// Prepares one insert per record table, kept at the index of the record type, where insertFile
// looks it up. The types must therefore number from 0 to one less than the count of layouts.
int prepareInserts(sqlite3* db, const std::string& path, std::vector<SqliteStatement>& inserts) {
  inserts.resize(recordLayouts().size());
  for (const RecordLayout& layout : recordLayouts()) {
    size_t count = tableColumns(layout).size();
    std::string marks;
    // Three columns give "?1, ?2, ?3".
    for (size_t i = 1; i <= count; ++i) marks += (i > 1 ? ", ?" : "?") + std::to_string(i);
    int code = prepare(db, path,
                       std::string("INSERT INTO ") + layout.table + " (" + columnList(layout) +
                           ") VALUES (" + marks + ")",
                       inserts[static_cast<size_t>(layout.type)]);
    if (code != kExitOk) return code;
  }
  return kExitOk;
}

// Replaces one result and must run in the caller's transaction, since the deletion comes first and
// a later failure has to bring the old rows back. A request without files leaves the result with
// no rows.
int loadRows(sqlite3* db, const std::string& path, const LoadRequest& request,
             std::vector<SqliteStatement>& inserts) {
  int code = deleteResult(db, path, request.resultName);
  for (size_t i = 0; i < request.files.size() && code == kExitOk; ++i) {
    code = insertFile(db, path, request, static_cast<int>(i), request.files[i], inserts);
  }
  return code;
}

// The inserts live for this call, so they are finalized before the caller commits or rolls back.
int loadInTransaction(sqlite3* db, const std::string& path, const LoadRequest& request) {
  std::vector<SqliteStatement> inserts;
  int code = prepareInserts(db, path, inserts);
  return code == kExitOk ? loadRows(db, path, request, inserts) : code;
}

// Runs work inside one write transaction: all of it or nothing.
template <typename Work>
int inTransaction(const std::string& path, Work work) {
  SqliteDatabase db;
  int code = openDatabase(path, db);
  if (code == kExitOk) code = ensureSchema(db.get(), path);
  if (code == kExitOk) code = execute(db.get(), path, "BEGIN IMMEDIATE");
  // No transaction is open yet on this path, so there is nothing to roll back.
  if (code != kExitOk) return code;
  code = work(db.get());
  if (code != kExitOk) {
    sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
  }
  // If the commit fails, the transaction is still undone when db closes on return.
  return execute(db.get(), path, "COMMIT");
}

}  // namespace

int loadIntoSqlite(const std::string& path, const LoadRequest& request) {
  return inTransaction(path, [&](sqlite3* db) { return loadInTransaction(db, path, request); });
}

int loadBatchIntoSqlite(const std::string& path, const NextRequest& next) {
  SqliteDatabase db;
  int code = openDatabase(path, db);
  if (code == kExitOk) code = ensureSchema(db.get(), path);
  std::vector<SqliteStatement> inserts;
  // Prepared once for the whole batch, where a single load prepares them for its one result.
  if (code == kExitOk) code = prepareInserts(db.get(), path, inserts);
  LoadRequest request;
  // The first result is fetched before any transaction begins, so an empty batch takes no write
  // lock.
  bool more = code == kExitOk && next(request);
  while (more && code == kExitOk) {
    code = execute(db.get(), path, "BEGIN IMMEDIATE");
    for (size_t n = 0; more && code == kExitOk && n < kBatchResultsPerCommit; ++n) {
      code = loadRows(db.get(), path, request, inserts);
      // Fetches one result ahead. When the limit ends this loop, request already holds a result
      // not yet loaded, and the next transaction starts with it. The write lock is held while next
      // runs, so a slow source keeps other loaders waiting.
      if (code == kExitOk) more = next(request);
    }
    // Undoes the results since the last BEGIN; the transactions committed before stay in the
    // database.
    if (code != kExitOk) {
      sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return code;
    }
    code = execute(db.get(), path, "COMMIT");
  }
  return code;
}

int recordRejectionInSqlite(const std::string& path, const Rejection& rejection) {
  return inTransaction(path, [&](sqlite3* db) {
    // Also removes an earlier rejection of the same result, so recording it again leaves one row.
    int code = deleteResult(db, path, rejection.resultName);
    SqliteStatement row;
    if (code == kExitOk) {
      code = prepare(db, path,
                     "INSERT INTO result_rejected (result_name, wu_id, file_name, line, reason,"
                     " problem_count) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     row);
    }
    if (code != kExitOk) return code;
    bindText(row.get(), 1, rejection.resultName);
    bindId(row.get(), 2, rejection.wuId);
    bindText(row.get(), 3, rejection.fileName);
    sqlite3_bind_int64(row.get(), 4, rejection.line);
    bindText(row.get(), 5, rejection.reason);
    sqlite3_bind_int64(row.get(), 6, static_cast<sqlite3_int64>(rejection.problemCount));
    return stepToDone(db, path, row.get(), "recording the rejection");
  });
}

int recordErrorInSqlite(const std::string& path, const ErrorReport& report) {
  return inTransaction(path, [&](sqlite3* db) {
    SqliteStatement row;
    // The table is keyed by the work unit's number, so a second report on it replaces the first
    // instead of failing.
    int code = prepare(db, path,
                       "INSERT OR REPLACE INTO result_error (wu_id, wu_name, error_mask, batch_id)"
                       " VALUES (?1, ?2, ?3, ?4)",
                       row);
    if (code != kExitOk) return code;
    sqlite3_bind_int64(row.get(), 1, report.wuId);
    // A missing name is stored as NULL rather than as an empty text.
    if (report.wuName.empty()) {
      sqlite3_bind_null(row.get(), 2);
    } else {
      bindText(row.get(), 2, report.wuName);
    }
    sqlite3_bind_int64(row.get(), 3, report.errorMask);
    bindId(row.get(), 4, report.batchId);
    return stepToDone(db, path, row.get(), "recording the error");
  });
}

int migrateSqlite(const std::string& path) {
  SqliteDatabase db;
  int code = openDatabase(path, db);
  // ensureSchema brings its own transaction, so it is called without inTransaction. A missing file
  // is created by the open.
  return code == kExitOk ? ensureSchema(db.get(), path) : code;
}
