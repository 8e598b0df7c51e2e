#include "records/schema.h"

namespace {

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

std::vector<std::string> schemaStatements(Dialect dialect) {
  bool pg = dialect == Dialect::kPostgres;
  std::string integer = typeName(ColumnType::kInteger, dialect);
  std::string now = pg ? "TIMESTAMPTZ NOT NULL DEFAULT now()"
                       : "TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))";
  std::vector<std::string> statements = {
      "CREATE TABLE IF NOT EXISTS schema_version (version " + integer + " NOT NULL)",
      std::string("CREATE TABLE IF NOT EXISTS result_file (") +
          (pg ? "file_id BIGSERIAL PRIMARY KEY" : "file_id INTEGER PRIMARY KEY") +
          ", result_name TEXT NOT NULL, file_index " + integer +
          " NOT NULL, file_name TEXT NOT NULL, line_count " + integer +
          " NOT NULL, segment_count " + integer + " NOT NULL, cut_writes " + integer +
          " NOT NULL, loaded_at " + now + ", UNIQUE (result_name, file_index))",
      "CREATE TABLE IF NOT EXISTS result_error (wu_name TEXT PRIMARY KEY, error_mask " + integer +
          " NOT NULL, wu_id " + integer + " NOT NULL, batch_id " + integer +
          " NOT NULL, recorded_at " + now + ")",
  };
  for (const RecordLayout& layout : recordLayouts()) {
    std::string table = std::string("CREATE TABLE IF NOT EXISTS ") + layout.table + " (file_id " +
                        integer + " NOT NULL, segment " + integer + " NOT NULL, line " + integer +
                        " NOT NULL";
    for (const Column& c : layout.columns) table += ", " + columnDefinition(c, dialect);
    statements.push_back(table + ")");
    // A reload deletes the rows of the result's earlier files.
    statements.push_back(std::string("CREATE INDEX IF NOT EXISTS ") + layout.table + "_file ON " +
                         layout.table + " (file_id)");
  }
  return statements;
}
