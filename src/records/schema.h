// The database schema, one for SQLite and PostgreSQL, versioned in the
// schema_version table. Every record table starts with file_id (the
// result_file row of the file), segment (the process start within the file)
// and line (its line number), then the record's own columns; the series
// tables hold one row per sample with its 0-based sample_index.
#ifndef VANTREL_RECORDS_SCHEMA_H
#define VANTREL_RECORDS_SCHEMA_H

#include <string>
#include <vector>

#include "records/record_types.h"

constexpr int kSchemaVersion = 1;

enum class Dialect { kSqlite, kPostgres };

// CREATE ... IF NOT EXISTS statements, safe to run on every start.
std::vector<std::string> schemaStatements(Dialect dialect);

// The columns of a record table in insertion order.
std::vector<std::string> tableColumns(const RecordLayout& layout);

// "a, b, c" of tableColumns.
std::string columnList(const RecordLayout& layout);

#endif
