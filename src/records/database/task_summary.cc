/*
 * Builds the SQL for the table that holds one row per task and file: its creation, its index and
 * the query that fills it. The fill reads the record tables and descriptor, so a file's records
 * must be inserted before it runs. SQLite and PostgreSQL share the text except for type names. The
 * column names stand in both the creation and the fill's insert list, and a change to one needs
 * the other.
 */
#include "records/database/task_summary.h"

std::vector<std::string> taskSummaryTable(Dialect dialect) {
  bool pg = dialect == Dialect::kPostgres;
  // SQLite: the final values keep the type the record's column gave them
  // (no declared type), as the report computed them before this table.
  std::string integer = pg ? " BIGINT" : "";
  std::string real = pg ? " DOUBLE PRECISION" : "";
  std::string text = pg ? " TEXT" : "";
  std::string columns = "file_id " + std::string(pg ? "BIGINT" : "INTEGER") +
                        " NOT NULL, result_name TEXT NOT NULL, project" + text + ", app" + text +
                        ", friendly_name" + text + ", first_seen" + integer + ", end_time" +
                        integer + ", final_phase" + integer + ", weight" + integer + ", run_line" +
                        integer + ", resources" + text + ", hostid" + integer;
  // These ten get a floating type in PostgreSQL, the sample counts too, because the fill carries
  // them through shared columns cast to that type.
  for (const char* name : {"upload_bytes", "download_bytes", "final_cpu", "final_elapsed",
                           "peak_working_set", "conso_samples", "check_samples", "last_checkpoint",
                           "peak_slot_kib", "occupation_samples"}) {
    columns += std::string(", ") + name + real;
  }
  // The table comes before its index, which cannot be created without it. The primary key makes a
  // second fill of the same file fail, so its old summary rows must be deleted first.
  return {"CREATE TABLE IF NOT EXISTS task_summary (" + columns +
              ", PRIMARY KEY (file_id, result_name))",
          taskSummaryIndex()};
}

// Read backwards: last time and file latest first, result names in order.
std::string taskSummaryIndex() {
  // A task without an end time is placed by when it was first seen. A query must sort by this same
  // coalesce expression for the index to serve it.
  return "CREATE INDEX IF NOT EXISTS task_summary_latest ON task_summary "
         "(coalesce(end_time, first_seen), file_id, result_name DESC)";
}

// A task is the rows of one result name in a file, from its first
// resources record to its run record (accounting, or the final phase when
// it still ran). Its accounting records are contiguous and end with its run
// record: each takes the least run line after it in its process start, read
// off one sort of both (latest first).
std::string taskSummaryFill(Dialect dialect, bool allFiles) {
  // REAL has eight bytes in SQLite but four in PostgreSQL, where byte counts and times would lose
  // digits.
  const std::string real = dialect == Dialect::kPostgres ? "DOUBLE PRECISION" : "REAL";
  // For one file, the caller binds its file_id to $1; for all files the text has no parameter at
  // all. The condition is repeated in each branch of the unions, so that a single load reads its
  // own file's rows and not whole tables.
  const std::string where = allFiles ? "" : " WHERE file_id = $1";
  return R"(WITH task AS (
  SELECT file_id, result_name, min(project) AS project, min(app) AS app,
         min(friendly_name) AS friendly_name, min(time) AS first_seen,
         max(CASE WHEN accounted = 1 THEN time END) AS end_time,
         min(final_phase) AS final_phase, max(weight) AS weight, max(run_line) AS run_line,
         max(resources) AS resources
  FROM (SELECT x.*, d.project, d.app, d.friendly_name
        FROM (SELECT file_id, result_name, descriptor_id, time, 0 AS accounted,
                     CAST(NULL AS BIGINT) AS final_phase, CAST(NULL AS BIGINT) AS weight,
                     CAST(NULL AS BIGINT) AS run_line, resources FROM resources)" +
         where + R"(
              UNION ALL
              SELECT file_id, result_name, descriptor_id, time, 1, final_phase, weight, line,
                     resources FROM run)" +
         where + R"() x
        JOIN descriptor d ON d.file_id = x.file_id AND d.descriptor_id = x.descriptor_id) y
  GROUP BY file_id, result_name),
acct_raw AS (
  SELECT file_id, segment, line, time, 'upload' AS kind, CAST(output_bytes AS )" +
         real + R"() AS v1,
         CAST(final_cpu_time AS )" +
         real + R"() AS v2, CAST(NULL AS )" + real + R"() AS v3
  FROM upload)" +
         where +
         R"(
  UNION ALL SELECT file_id, segment, line, time, 'download', input_bytes, final_cpu_time, NULL
  FROM download)" +
         where + R"(
  UNION ALL SELECT file_id, segment, line, time, 'duree', final_cpu_time, final_elapsed_time, NULL
  FROM duree)" +
         where + R"(
  UNION ALL SELECT file_id, segment, line, time, 'conso', max_working_set, sample_count, NULL
  FROM conso_series)" +
         where + R"(
  UNION ALL SELECT file_id, segment, line, time, 'check', max_cpu_time, sample_count,
         max_checkpoint_cpu_time
  FROM check_series)" +
         where + R"(
  UNION ALL SELECT file_id, segment, line, time, 'occupation', max_slot_kib, sample_count, NULL
  FROM occupation_series)" +
         where + R"(
  UNION ALL SELECT file_id, segment, line, time, 'run', NULL, NULL, NULL
  FROM run)" +
         where +
         R"(),
scanned AS (
  SELECT a.*, min(CASE WHEN a.kind = 'run' THEN a.line END) OVER (
           PARTITION BY a.file_id, a.segment ORDER BY a.line DESC ROWS UNBOUNDED PRECEDING)
         AS run_line
  FROM acct_raw a),
acct AS (SELECT * FROM scanned WHERE kind <> 'run')
INSERT INTO task_summary (file_id, result_name, project, app, friendly_name, first_seen,
  end_time, final_phase, weight, run_line, resources, hostid, upload_bytes, download_bytes,
  final_cpu, final_elapsed, peak_working_set, conso_samples, check_samples, last_checkpoint,
  peak_slot_kib, occupation_samples)
SELECT t.file_id, t.result_name, t.project, t.app, t.friendly_name, t.first_seen, t.end_time,
       t.final_phase, t.weight, t.run_line, t.resources,
       coalesce((SELECT min(h.hostid) FROM hostid h WHERE h.file_id = t.file_id), -1),
       max(CASE WHEN a.kind = 'upload' THEN a.v1 END),
       max(CASE WHEN a.kind = 'download' THEN a.v1 END),
       coalesce(max(CASE WHEN a.kind = 'duree' THEN a.v1 END),
                max(CASE WHEN a.kind = 'upload' THEN a.v2 END)),
       max(CASE WHEN a.kind = 'duree' THEN a.v2 END),
       max(CASE WHEN a.kind = 'conso' THEN a.v1 END),
       max(CASE WHEN a.kind = 'conso' THEN a.v2 END),
       max(CASE WHEN a.kind = 'check' THEN a.v2 END),
       max(CASE WHEN a.kind = 'check' THEN a.v3 END),
       max(CASE WHEN a.kind = 'occupation' THEN a.v1 END),
       max(CASE WHEN a.kind = 'occupation' THEN a.v2 END)
FROM task t LEFT JOIN acct a ON a.file_id = t.file_id AND a.run_line = t.run_line
GROUP BY t.file_id, t.result_name, t.project, t.app, t.friendly_name, t.first_seen, t.end_time,
         t.final_phase, t.weight, t.run_line, t.resources)";
}
