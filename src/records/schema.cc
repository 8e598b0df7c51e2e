/*
 * Builds the SQL text that creates the tables in either database, brings an older database
 * forward, and lists a record table's columns; nothing is executed here. Record tables are built
 * from recordLayouts(), so a column added to a layout reaches both the CREATE statement and
 * columnList. The statements depend on the order they are returned in. schemaStatements creates
 * schema_version without a row, which the caller has to add, while upgradeStatements ends by
 * updating that row.
 */
#include "records/schema.h"

namespace {

// BIGINT covers the same 64-bit range as SQLite's INTEGER. Text has one name in both databases and
// leaves the switch for the last return.
std::string typeName(ColumnType type, Dialect dialect) {
  bool pg = dialect == Dialect::kPostgres;
  switch (type) {
    case ColumnType::kInteger:
      return pg ? "BIGINT" : "INTEGER";
    case ColumnType::kReal:
      return pg ? "DOUBLE PRECISION" : "REAL";
    case ColumnType::kText:
      break;
  }
  return "TEXT";
}

std::string columnDefinition(const Column& column, Dialect dialect) {
  return std::string(column.name) + " " + typeName(column.type, dialect) +
         (column.nullable ? "" : " NOT NULL");
}

}  // namespace

std::vector<std::string> tableColumns(const RecordLayout& layout) {
  std::vector<std::string> names = {"file_id", "segment", "line"};
  for (const Column& c : layout.columns) names.push_back(c.name);
  if (!layout.sampleColumns.empty()) {
    names.push_back("sample_index");
    for (const Column& c : layout.sampleColumns) names.push_back(c.name);
  }
  return names;
}

std::string columnList(const RecordLayout& layout) {
  std::string list;
  for (const std::string& name : tableColumns(layout)) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

namespace {

// SQLite takes an expression as a default only in parentheses. Its text puts the year first in a
// fixed width, so sorting the text sorts by time, which upgradeFrom1 relies on.
std::string nowColumn(Dialect dialect) {
  return dialect == Dialect::kPostgres
             ? "TIMESTAMPTZ NOT NULL DEFAULT now()"
             : "TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))";
}

// The version 2 error table; name lets a migration build it beside the old one.
std::string resultErrorTable(const std::string& name, Dialect dialect) {
  std::string integer = typeName(ColumnType::kInteger, dialect);
  return "CREATE TABLE IF NOT EXISTS " + name + " (wu_id " + integer +
         " PRIMARY KEY, wu_name TEXT, error_mask " + integer + " NOT NULL, batch_id " + integer +
         ", recorded_at " + nowColumn(dialect) + ")";
}

std::string resultRejectedTable(Dialect dialect) {
  std::string integer = typeName(ColumnType::kInteger, dialect);
  return "CREATE TABLE IF NOT EXISTS result_rejected (result_name TEXT PRIMARY KEY, wu_id " +
         integer + ", file_name TEXT NOT NULL, line " + integer +
         " NOT NULL, reason TEXT NOT NULL" + ", problem_count " + integer +
         " NOT NULL, recorded_at " + nowColumn(dialect) + ")";
}

}  // namespace

std::vector<std::string> schemaStatements(Dialect dialect) {
  bool pg = dialect == Dialect::kPostgres;
  std::string integer = typeName(ColumnType::kInteger, dialect);
  // INTEGER PRIMARY KEY makes file_id SQLite's rowid, which is how insertFile learns the new id.
  // wu_id has to allow NULL, as rows kept by upgradeFrom1 have no value for it.
  std::vector<std::string> statements = {
      "CREATE TABLE IF NOT EXISTS schema_version (version " + integer + " NOT NULL)",
      std::string("CREATE TABLE IF NOT EXISTS result_file (") +
          (pg ? "file_id BIGSERIAL PRIMARY KEY" : "file_id INTEGER PRIMARY KEY") +
          ", result_name TEXT NOT NULL, file_index " + integer +
          " NOT NULL, file_name TEXT NOT NULL, line_count " + integer +
          " NOT NULL, segment_count " + integer + " NOT NULL, cut_writes " + integer +
          " NOT NULL, loaded_at " + nowColumn(dialect) + ", wu_id " + integer +
          ", UNIQUE (result_name, file_index))",
      resultErrorTable("result_error", dialect),
      resultRejectedTable(dialect),
  };
  for (const RecordLayout& layout : recordLayouts()) {
    std::string table = std::string("CREATE TABLE IF NOT EXISTS ") + layout.table + " (file_id " +
                        integer + " NOT NULL, segment " + integer + " NOT NULL, line " + integer +
                        " NOT NULL";
    for (const Column& c : layout.columns) table += ", " + columnDefinition(c, dialect);
    if (!layout.sampleColumns.empty()) {
      table += ", sample_index " + integer + " NOT NULL";
      for (const Column& c : layout.sampleColumns) table += ", " + columnDefinition(c, dialect);
    }
    statements.push_back(table + ")");
    // A reload deletes the rows of the result's earlier files.
    statements.push_back(std::string("CREATE INDEX IF NOT EXISTS ") + layout.table + "_file ON " +
                         layout.table + " (file_id)");
  }
  return statements;
}

namespace {

// From version 1 to 2. The error table is rebuilt under its new key; of two
// version 1 rows of one work unit (named differently) the later one stays.
std::vector<std::string> upgradeFrom1(Dialect dialect) {
  // The new table is filled before the old one is dropped, and the rename needs the old name to be
  // free. DISTINCT ON keeps the first row of each wu_id, so the newest is sorted first; OR REPLACE
  // keeps the last one written, so the newest is sorted last. Of two rows recorded at 10:00 and
  // 11:00, both keep the one of 11:00.
  std::vector<std::string> statements = {
      "ALTER TABLE result_file ADD COLUMN wu_id " + typeName(ColumnType::kInteger, dialect),
      resultErrorTable("result_error_2", dialect),
      dialect == Dialect::kPostgres
          ? "INSERT INTO result_error_2 (wu_id, wu_name, error_mask, batch_id, recorded_at)"
            " SELECT DISTINCT ON (wu_id) wu_id, wu_name, error_mask, batch_id, recorded_at"
            " FROM result_error ORDER BY wu_id, recorded_at DESC"
          : "INSERT OR REPLACE INTO result_error_2 (wu_id, wu_name, error_mask, batch_id,"
            " recorded_at) SELECT wu_id, wu_name, error_mask, batch_id, recorded_at"
            " FROM result_error ORDER BY recorded_at",
      "DROP TABLE result_error",
      "ALTER TABLE result_error_2 RENAME TO result_error",
      resultRejectedTable(dialect),
  };
  if (dialect == Dialect::kPostgres) {
    // The primary key's index keeps the name it was made with.
    statements.push_back("ALTER INDEX result_error_2_pkey RENAME TO result_error_pkey");
  }
  return statements;
}

}  // namespace

std::vector<std::string> upgradeStatements(int from, Dialect dialect) {
  std::vector<std::string> statements;
  // Steps are indexed by version - 1, so a from below 1 would read before the array.
  if (from < 1 || from >= kSchemaVersion) return statements;
  // One step per version, oldest first.
  using Step = std::vector<std::string> (*)(Dialect);
  // Raising kSchemaVersion needs a new step here: the array grows with it, and an entry left out
  // is a null pointer that the loop would call. From 1 to 2 only steps[0] runs.
  const Step steps[kSchemaVersion - 1] = {upgradeFrom1};
  for (int version = from; version < kSchemaVersion; ++version) {
    for (std::string& statement : steps[version - 1](dialect)) statements.push_back(statement);
  }
  statements.push_back("UPDATE schema_version SET version = " + std::to_string(kSchemaVersion));
  return statements;
}

// A found below 1 gets the two numbers without a hint.
std::string schemaVersionProblem(int found) {
  if (found == kSchemaVersion) return "";
  std::string text = "schema version " + std::to_string(found) + ", this program uses " +
                     std::to_string(kSchemaVersion);
  if (found >= 1 && found < kSchemaVersion) {
    text += " (vantrel-records migrate DATABASE, or the next load, brings it forward)";
  } else if (found > kSchemaVersion) {
    text += " (a newer vantrel-records wrote it)";
  }
  return text;
}
