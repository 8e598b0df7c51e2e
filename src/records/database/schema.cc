/*
 * Builds the SQL text that creates the database's tables for PostgreSQL or SQLite and brings older
 * versions forward, and judges whether a version found can be used. Nothing here runs a statement:
 * callers get ordered lists and must execute them in that order. Fresh tables and upgrades share
 * the same builders, which take their columns from the record layouts, so a change to a builder
 * also changes what the upgrade steps produce.
 */
#include "records/database/schema.h"

#include <cstdio>

#include "records/database/task_summary.h"
#include "records/reading/exit_codes.h"

namespace {

// The two dialects get columns of equal width: REAL is 8 bytes in SQLite but 4 in PostgreSQL,
// hence DOUBLE PRECISION there, and SQLite's INTEGER holds 64 bits as BIGINT does.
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

// The columns in the order recordTable creates them. The run of kDescriptorColumns columns
// starting at descriptorColumn becomes one descriptor_id: with the run at index 2, columns 0 and 1
// keep their names, descriptor_id follows, and the rest resume at 2 + kDescriptorColumns. A
// negative descriptor means no run, and every column is kept.
std::vector<std::string> tableColumns(const RecordLayout& layout) {
  std::vector<std::string> names = {"file_id", "segment", "line"};
  int descriptor = descriptorColumn(layout);
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    int at = static_cast<int>(i);
    if (at == descriptor) names.push_back("descriptor_id");
    if (descriptor >= 0 && at >= descriptor && at < descriptor + kDescriptorColumns) continue;
    names.push_back(layout.columns[i].name);
  }
  return names;
}

// The tables whose rows belong to a loaded file; result_file itself, the error and rejection
// tables and schema_version are not among them.
std::vector<std::string> fileTables() {
  std::vector<std::string> tables;
  for (const RecordLayout& layout : recordLayouts()) tables.push_back(layout.table);
  tables.push_back("descriptor");
  tables.push_back("task_summary");
  return tables;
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

// A record table and its index: a reload deletes the rows of the result's
// earlier files, and the report reads by file.
std::vector<std::string> recordTable(const RecordLayout& layout, Dialect dialect) {
  std::string integer = typeName(ColumnType::kInteger, dialect);
  std::string table = std::string("CREATE TABLE IF NOT EXISTS ") + layout.table + " (file_id " +
                      integer + " NOT NULL, segment " + integer + " NOT NULL, line " + integer +
                      " NOT NULL";
  // The replacement of the descriptor columns must match tableColumns, whose names are used to
  // insert into this table.
  int descriptor = descriptorColumn(layout);
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    int at = static_cast<int>(i);
    if (at == descriptor) table += ", descriptor_id " + integer + " NOT NULL";
    if (descriptor >= 0 && at >= descriptor && at < descriptor + kDescriptorColumns) continue;
    table += ", " + columnDefinition(layout.columns[i], dialect);
  }
  // The order matters: upgradeFrom2 takes the table with front() and the index with back().
  return {table + ")", std::string("CREATE INDEX IF NOT EXISTS ") + layout.table + "_file ON " +
                           layout.table + " (file_id)"};
}

// The task descriptors of each file, numbered from 1 within it.
std::vector<std::string> descriptorTable(Dialect dialect) {
  std::string integer = typeName(ColumnType::kInteger, dialect);
  // The number is unique only together with the file, so a record row finds its descriptor by
  // file_id and descriptor_id both.
  return {"CREATE TABLE IF NOT EXISTS descriptor (file_id " + integer +
          " NOT NULL, descriptor_id " + integer +
          " NOT NULL, processor_model TEXT NOT NULL, project TEXT NOT NULL, app TEXT NOT "
          "NULL, friendly_name TEXT NOT NULL, platform TEXT NOT NULL, plan_class TEXT NOT "
          "NULL, PRIMARY KEY (file_id, descriptor_id))"};
}

// upgradeFrom2 uses this one list to read, order and insert the texts, so the names must stay
// those of the descriptor table's columns.
const char* const kDescriptorTexts =
    "processor_model, project, app, friendly_name, platform, plan_class";

// SQLite has no timestamp type, so the time is kept as UTC text such as 2024-01-31T08:05:00Z,
// whose alphabetical order is also its order in time; upgradeFrom1 sorts on it.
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

// With result_name as the key a result has at most one rejection. wu_id and problem_count may be
// null.
std::string resultRejectedTable(Dialect dialect) {
  std::string integer = typeName(ColumnType::kInteger, dialect);
  return "CREATE TABLE IF NOT EXISTS result_rejected (result_name TEXT PRIMARY KEY, wu_id " +
         integer + ", file_name TEXT NOT NULL, line " + integer +
         " NOT NULL, reason TEXT NOT NULL" + ", problem_count " + integer +
         " NOT NULL, recorded_at " + nowColumn(dialect) + ")";
}

}  // namespace

// Each statement written here has IF NOT EXISTS, so running the list over existing tables leaves
// them as they are; it does not add a missing column, which is the work of upgradeStatements.
// schema_version is created without a row.
std::vector<std::string> schemaStatements(Dialect dialect) {
  bool pg = dialect == Dialect::kPostgres;
  std::string integer = typeName(ColumnType::kInteger, dialect);
  // Both forms of file_id number new rows by themselves: BIGSERIAL from a sequence, SQLite's
  // INTEGER PRIMARY KEY as the rowid. wu_id stands last and may be null, which matches a table
  // upgraded from version 1, where ALTER TABLE appends it and old rows have no value.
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
  for (std::string& statement : descriptorTable(dialect)) statements.push_back(statement);
  for (const RecordLayout& layout : recordLayouts()) {
    for (std::string& statement : recordTable(layout, dialect)) statements.push_back(statement);
  }
  for (std::string& statement : taskSummaryTable(dialect)) statements.push_back(statement);
  return statements;
}

namespace {

// From version 1 to 2. The error table is rebuilt under its new key; of two
// version 1 rows of one work unit (named differently) the later one stays.
std::vector<std::string> upgradeFrom1(Dialect dialect) {
  // Both copies keep the latest row of a work unit by opposite sorts. With rows at 10:00 and
  // 11:00, DISTINCT ON keeps the first in descending order, 11:00, while INSERT OR REPLACE goes
  // upwards and 11:00 overwrites 10:00. The old table is dropped only after the copy, which frees
  // its name for the rename.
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

// From version 2 to 3: each file's task descriptors go to the descriptor
// table, numbered in their order, and the record rows refer to them; the
// series tables of one row per sample become one row per record, the
// samples packed in their order (the reals as the database writes them
// back), with their count and greatest values.
std::vector<std::string> upgradeFrom2(Dialect dialect) {
  bool pg = dialect == Dialect::kPostgres;
  const std::string texts = kDescriptorTexts;
  // The descriptor table comes first because the record rows are later joined to it for their
  // numbers.
  std::vector<std::string> statements = descriptorTable(dialect);
  struct Old {
    RecordType type;
    const char* table;    // as version 2 names it
    std::string summary;  // series: the packed columns, named
  };
  // Concatenation needs text, so numbers are cast first.
  auto text = [pg](const std::string& column) {
    return pg ? column + "::text" : "CAST(" + column + " AS TEXT)";
  };
  // Samples 10, 20 and 30 become "10;20;30". PostgreSQL sorts inside the aggregate; the SQLite
  // form has no ORDER BY and depends on the sorted subquery built below.
  auto packed = [pg](const std::string& sample) {
    return (pg ? "string_agg(" + sample + ", ';' ORDER BY sample_index)"
               : "group_concat(" + sample + ", ';')") +
           " AS samples";
  };
  // An empty summary marks a table that already has one row per record. For a series, the names
  // after AS must be the layout's columns from sample_count on. A check sample packs as a pair,
  // "1.5|0.5;2.5|1.5".
  const Old tables[] = {
      {RecordType::kResources, "resources", ""},
      {RecordType::kUpload, "upload", ""},
      {RecordType::kDuree, "duree", ""},
      {RecordType::kRun, "run", ""},
      {RecordType::kActiveTask, "activetask", ""},
      {RecordType::kConso, "conso_sample",
       "count(*) AS sample_count, max(working_set) AS max_working_set, " +
           packed(text("working_set"))},
      {RecordType::kCheck, "check_sample",
       "count(*) AS sample_count, max(cpu_time) AS max_cpu_time, max(checkpoint_cpu_time) AS "
       "max_checkpoint_cpu_time, " +
           packed(text("cpu_time") + " || '|' || " + text("checkpoint_cpu_time"))},
      {RecordType::kOccupation, "occupation_sample",
       "count(*) AS sample_count, max(slot_kib) AS max_slot_kib, " + packed(text("slot_kib"))},
  };
  // UNION, unlike UNION ALL, drops duplicates, so a descriptor found in several tables or rows of
  // a file gets one number. A file with two distinct descriptors gets 1 and 2, and the next file
  // starts at 1 again.
  std::string distinct;
  for (const Old& old : tables) {
    distinct += std::string(distinct.empty() ? "" : " UNION ") + "SELECT file_id, " + texts +
                " FROM " + old.table;
  }
  statements.push_back("INSERT INTO descriptor (file_id, descriptor_id, " + texts +
                       ") SELECT file_id, row_number() OVER (PARTITION BY file_id ORDER BY " +
                       texts + "), " + texts + " FROM (" + distinct + ") u");
  // Version 2 rows carry the six texts and no number, so the match is on all six within the file.
  // Fewer conditions could join a row to two descriptors and duplicate it.
  const std::string joined =
      " JOIN descriptor d ON d.file_id = t.file_id AND d.processor_model = t.processor_model"
      " AND d.project = t.project AND d.app = t.app AND d.friendly_name = t.friendly_name"
      " AND d.platform = t.platform AND d.plan_class = t.plan_class";
  for (const Old& old : tables) {
    const RecordLayout& layout = layoutOf(old.type);
    // The new table is built under a temporary name, because an old table such as run may still
    // hold the final one.
    const std::string fresh = std::string(layout.table) + "_3";
    std::string source = old.table;
    if (!old.summary.empty()) {
      // A series' samples are packed first, from its rows in their order
      // (SQLite concatenates in the order the ordered subquery hands them to
      // the grouping, which that order already satisfies).
      std::string grouped = "file_id, segment, line";
      // Columns before sample_count are taken from the old rows, and those from it on are made by
      // the summary. min() gives one value per group where GROUP BY does not list the column. The
      // descriptor texts pass through under their own names, since the join reads them from the
      // packed table.
      for (const Column& c : layout.columns) {
        if (std::string(c.name) == "sample_count") break;
        grouped += std::string(", min(") + c.name + ") AS " + c.name;
      }
      std::string ordered = pg ? std::string(old.table)
                               : std::string("(SELECT * FROM ") + old.table +
                                     " ORDER BY file_id, segment, line, sample_index) o";
      source = std::string(layout.table) + "_packed";
      statements.push_back("CREATE TABLE " + source + " AS SELECT " + grouped + ", " + old.summary +
                           " FROM " + ordered + " GROUP BY file_id, segment, line");
    }
    // renamed.table points into fresh, which lives until the end of this iteration. Only the table
    // is created now; its index would otherwise be named after the temporary table.
    RecordLayout renamed = layout;
    renamed.table = fresh.c_str();
    statements.push_back(recordTable(renamed, dialect).front());
    std::string columns;
    std::string values;
    // Naming the columns on both sides keeps the copy independent of the old table's column order.
    // descriptor_id comes from the joined d, everything else from the old or packed rows.
    for (const std::string& column : tableColumns(layout)) {
      columns += (columns.empty() ? "" : ", ") + column;
      values += std::string(values.empty() ? "" : ", ") +
                (column == "descriptor_id" ? "d." : "t.") + column;
    }
    statements.push_back("INSERT INTO " + fresh + " (" + columns + ") SELECT " + values + " FROM " +
                         source + " t" + joined);
    if (!old.summary.empty()) statements.push_back("DROP TABLE " + source);
    // The old table goes only after its rows are copied, and before the rename, which needs the
    // name free.
    statements.push_back(std::string("DROP TABLE ") + old.table);
    statements.push_back("ALTER TABLE " + fresh + " RENAME TO " + layout.table);
    // Index names are shared across tables, and IF NOT EXISTS would skip this one if the old table
    // still held an index of that name. Dropping that table first removes its indexes too.
    statements.push_back(recordTable(layout, dialect).back());
  }
  return statements;
}

// From version 3 to 4 nothing but the task summaries of every file loaded,
// which the step to version 5 builds in this version's shape.
std::vector<std::string> upgradeFrom3(Dialect) { return {}; }

// From version 4 to 5: the task summaries, derived from the records, are
// built again with each task's host id, and indexed by the tasks' last time.
std::vector<std::string> upgradeFrom4(Dialect dialect) {
  // IF EXISTS is needed for databases coming from version 3 or earlier: the step to 4 creates
  // nothing, so they arrive here without the table. The fill comes after the creation and reads
  // the records in the shape upgradeFrom2 leaves.
  std::vector<std::string> statements = {"DROP TABLE IF EXISTS task_summary"};
  for (std::string& statement : taskSummaryTable(dialect)) statements.push_back(statement);
  statements.push_back(taskSummaryFill(dialect, true));
  return statements;
}

}  // namespace

// Returns an empty list for a version that is current, newer, 0 or kNoSchema below 1, so an empty
// list alone does not mean the schema is usable; checkSchemaVersion decides that.
std::vector<std::string> upgradeStatements(int from, Dialect dialect) {
  std::vector<std::string> statements;
  if (from < 1 || from >= kSchemaVersion) return statements;
  // One step per version, oldest first.
  using Step = std::vector<std::string> (*)(Dialect);
  // steps[n - 1] leads from version n to n + 1, so from 3 the loop starts with upgradeFrom3 and
  // goes on to upgradeFrom4. Raising kSchemaVersion needs a new entry here, or the array ends in a
  // null pointer that the loop would call.
  const Step steps[kSchemaVersion - 1] = {upgradeFrom1, upgradeFrom2, upgradeFrom3, upgradeFrom4};
  for (int version = from; version < kSchemaVersion; ++version) {
    for (std::string& statement : steps[version - 1](dialect)) statements.push_back(statement);
  }
  // The version is changed last, after the steps it vouches for. UPDATE relies on the row being
  // there already.
  statements.push_back("UPDATE schema_version SET version = " + std::to_string(kSchemaVersion));
  return statements;
}

// Empty means the version matches. A version below 1, such as the 0 read from an empty
// schema_version, gets the bare numbers without advice, since no upgrade step starts from it.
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

// Takes the version as read, for instance by readPostgresSchemaVersion, and only reports: an older
// schema is refused with kExitDatabase, not upgraded. kNoSchema has its own message because it is
// a marker and not a version worth printing.
int checkSchemaVersion(const std::string& name, int found) {
  if (found == kSchemaVersion) return kExitOk;
  if (found == kNoSchema) {
    std::fprintf(stderr, "vantrel-records: %s: not a database of vantrel-records (no schema)\n",
                 name.c_str());
  } else {
    std::fprintf(stderr, "vantrel-records: %s: %s\n", name.c_str(),
                 schemaVersionProblem(found).c_str());
  }
  return kExitDatabase;
}
