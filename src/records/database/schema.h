// The database schema, one for SQLite and PostgreSQL, versioned in the
// schema_version table. Every record table starts with file_id (the
// result_file row of the file), segment (the process start within the file)
// and line (its line number), then the record's own columns.
//
// Version 2 adds the work unit's number to result_file, keys result_error by
// the work unit's number (BOINC's older servers give no name), and records the
// results that reached the assimilator malformed in result_rejected.
//
// Version 3 stores a series record (conso, check, occupation) as one row, its
// samples packed (record_types.h), where versions 1 and 2 held one row per
// sample repeating the record's columns: about 35 times the file's bytes. It
// also keeps each task descriptor once per file (descriptor: file_id,
// descriptor_id and the six texts), where the rows of versions 1 and 2
// repeated the six texts.
//
// Version 4 adds task_summary (task_summary.h): one row per task with its
// final values, written by the load, which the report reads instead of every
// record of every task.
//
// Version 5 adds each task's host id to task_summary and indexes it by the
// tasks' last time (task_summary.h), so that a report narrows by host
// without a join and reads the tasks it lists instead of sorting them all.
#ifndef VANTREL_RECORDS_SCHEMA_H
#define VANTREL_RECORDS_SCHEMA_H

#include <string>
#include <vector>

#include "records/reading/record_types.h"

constexpr int kSchemaVersion = 5;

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

// The version that a database's reader gives when it has no schema_version
// table (an empty table gives 0).
constexpr int kNoSchema = -1;

// kExitOk when found is kSchemaVersion. Otherwise tells on standard error,
// once, why this program cannot use the database named name (kNoSchema: it is
// no database of vantrel-records) and returns kExitDatabase.
int checkSchemaVersion(const std::string& name, int found);

// The columns of a record table in insertion order: file_id, segment,
// line, then the layout's columns with the descriptor's six as one
// descriptor_id.
std::vector<std::string> tableColumns(const RecordLayout& layout);

// The tables whose rows belong to a result file (file_id): every record
// table, descriptor and task_summary.
std::vector<std::string> fileTables();

// "a, b, c" of tableColumns.
std::string columnList(const RecordLayout& layout);

#endif
