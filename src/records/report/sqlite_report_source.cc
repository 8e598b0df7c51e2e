// The report's queries in a SQLite database: a report never creates a
// database nor writes to one (its temporary tables live in the connection's
// own temporary database).
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "records/database/schema.h"
#include "records/database/sqlite_database.h"
#include "records/reading/exit_codes.h"
#include "records/report/report_queries.h"
#include "records/report/report_source.h"

namespace {

void bind(sqlite3_stmt* s, const char* name, const std::string& value, bool integer) {
  int index = sqlite3_bind_parameter_index(s, name);
  if (index == 0) return;
  if (value.empty()) {
    sqlite3_bind_null(s, index);
  } else if (integer) {
    sqlite3_bind_int64(s, index, std::stoll(value));
  } else {
    sqlite3_bind_text(s, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
}

ReportCell cellOf(sqlite3_stmt* s, int column) {
  ReportCell cell;
  switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
      break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      cell.kind = ReportCell::kNumber;
      cell.number = sqlite3_column_double(s, column);
      break;
    default: {
      cell.kind = ReportCell::kText;
      const unsigned char* text = sqlite3_column_text(s, column);
      cell.text.assign(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(s, column)));
    }
  }
  return cell;
}

int runQuery(sqlite3* db, const std::string& path, const ReportQuery& query, ReportTable& table) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, query.sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    return sqliteFailure(db, path, std::string("preparing the report's ") + query.name);
  }
  SqliteStatement statement(raw);
  table.name = query.name;
  int columns = sqlite3_column_count(raw);
  for (int c = 0; c < columns; ++c) table.columns.push_back(sqlite3_column_name(raw, c));
  int step;
  while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
    std::vector<ReportCell> row;
    row.reserve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) row.push_back(cellOf(raw, c));
    table.rows.push_back(std::move(row));
  }
  if (step != SQLITE_DONE)
    return sqliteFailure(db, path, std::string("reading the report's ") + query.name);
  return kExitOk;
}

// A statement of the preparation, run to its end.
int prepareStep(sqlite3* db, const std::string& path, const std::string& sql,
                const ReportParameters& parameters) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    return sqliteFailure(db, path, "preparing the report");
  }
  SqliteStatement statement(raw);
  bind(raw, "$1", parameters.host, true);
  bind(raw, "$2", parameters.project, false);
  bind(raw, "$3", parameters.app, false);
  bind(raw, "$4", parameters.from, true);
  bind(raw, "$5", parameters.to, true);
  if (sqlite3_step(raw) != SQLITE_DONE) return sqliteFailure(db, path, "preparing the report");
  return kExitOk;
}

}  // namespace

int readReportFromSqlite(const std::string& path, const ReportParameters& parameters,
                         std::vector<ReportTable>& tables) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    std::fprintf(stderr, "vantrel-records: %s: no such database file\n", path.c_str());
    return kExitTransient;
  }
  SqliteDatabase db;
  // Opened for writing when the file allows it, though nothing is written:
  // only such a connection can roll back the journal that a killed load
  // left (a hot journal), which a read-only one refuses to read past. A
  // database in WAL mode needs it too, for its shared-memory index.
  int code = openSqliteDatabase(path, SQLITE_OPEN_READWRITE, db);
  if (code != kExitOk) return code;
  sqlite3* raw = db.get();
  // One read transaction: every table of the page sees the same loads.
  if (sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return sqliteFailure(raw, path, "starting to read");
  }
  int version = kNoSchema;
  code = readSqliteSchemaVersion(raw, path, version);
  if (code == kExitOk) code = checkSchemaVersion(path, version);
  for (const std::string& statement : reportPreparation(Dialect::kSqlite)) {
    if (code != kExitOk) break;
    code = prepareStep(raw, path, statement, parameters);
  }
  for (const ReportQuery& query : reportQueries(Dialect::kSqlite)) {
    if (code != kExitOk) break;
    tables.emplace_back();
    code = runQuery(raw, path, query, tables.back());
  }
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  return code;
}
