// The database schema, one for SQLite and PostgreSQL, versioned in the
// schema_version table. Every record table starts with file_id (the
// result_file row of the file), segment (the process start within the file)
// and line (its line number), then the record's own columns; the series
// tables hold one row per sample with its 0-based sample_index.
//
// Version 2 adds the work unit's number to result_file, keys result_error by
// the work unit's number (BOINC's older servers give no name), and records the
// results that reached the assimilator malformed in result_rejected.
#ifndef VANTREL_RECORDS_SCHEMA_H
#define VANTREL_RECORDS_SCHEMA_H

#include <string>
#include <vector>

#include "records/record_types.h"

constexpr int kSchemaVersion = 2;

enum class Dialect { kSqlite, kPostgres };

// The statements that create the whole schema of kSchemaVersion in a
// database that has none (CREATE ... IF NOT EXISTS).
std::vector<std::string> schemaStatements(Dialect dialect);

// The statements that bring a database of version from (1 <= from <
// kSchemaVersion) to kSchemaVersion, schema_version included; run them in one
// transaction. Empty for a version this program cannot bring forward.
std::vector<std::string> upgradeStatements(int from, Dialect dialect);

// The one-line reason why a database of version found cannot be read or
// written by this program ("" when found is kSchemaVersion).
std::string schemaVersionProblem(int found);

// The columns of a record table in insertion order.
std::vector<std::string> tableColumns(const RecordLayout& layout);

// "a, b, c" of tableColumns.
std::string columnList(const RecordLayout& layout);

#endif
