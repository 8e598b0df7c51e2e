#include "records/report/report_queries.h"

#include <algorithm>

namespace {

// Seconds of the day of a log prefix ("HH:MM:SS (pid):"), NULL when the
// prefix holds one of the runtime's failure texts instead.
std::string clockSeconds(Dialect dialect, const std::string& column) {
  std::string test = dialect == Dialect::kSqlite
                         ? column + " GLOB '[0-9][0-9]:[0-5][0-9]:[0-5][0-9]*'"
                         : column + " ~ '^[0-9][0-9]:[0-5][0-9]:[0-5][0-9]'";
  return "CASE WHEN " + test + " THEN CAST(substr(" + column +
         ", 1, 2) AS BIGINT) * 3600 + CAST(substr(" + column +
         ", 4, 2) AS BIGINT) * 60 + CAST(substr(" + column + ", 7, 2) AS BIGINT) END";
}

// A non-negative number truncated to a whole one: PostgreSQL's cast rounds.
std::string truncated(Dialect dialect, const std::string& expression) {
  return dialect == Dialect::kSqlite ? "CAST(" + expression + " AS BIGINT)"
                                     : "CAST(trunc(" + expression + ") AS BIGINT)";
}

std::string n(long long value) { return std::to_string(value); }

// A time stamp a chart can show.
std::string inTimeRange(const std::string& column) {
  return column + " BETWEEN 0 AND " + n(kLatestTime);
}

// PostgreSQL never gathers statistics on a temporary table by itself; without
// them it takes a table of thousands of rows for one and may rescan a whole
// table once per row. SQLite plans well without them (no step: "").
std::string analyzed(Dialect dialect, const std::string& table) {
  return dialect == Dialect::kPostgres ? "ANALYZE " + table : "";
}

// The narrowing and the tasks' final values, computed once into temporary
// tables of the session that every query then reads. Every step is a scan,
// a sort or a join on keys (no subquery per row), so that the work grows
// with the rows read, whatever the indexes of the database:
//   report_params: the five parameters
//   report_left:   what the page leaves out, and how much (shown on it)
//   report_host:   each result file's host id (-1 when it has none)
//   report_task:   the covered tasks, one row per task of a run (result name
//                  within a result file) with their final values, from
//                  task_summary, which the load wrote; tasks whose times a
//                  chart cannot show are left out
//   report_file:   the covered runs
//   report_series_file, report_acct: the files of the tasks whose series
//                  are drawn, and their accounting records (series reduced
//                  to one row per record), each with the line of its task's
//                  run record: a task's accounting records are contiguous
//                  and end with it
//   report_run, report_shown: the covered runs with their spans, and the
//                  latest ones, drawn as timelines
//   report_clock, report_anchor, report_event: the cycle and restart marks
//                  of the runs drawn, the time-stamped record that places
//                  each process start's, and the marks placed
//   report_listed_host, report_app: the hosts listed and the applications
//                  drawn
std::vector<std::string> preparation(Dialect dialect) {
  const std::string real = "DOUBLE PRECISION";
  const std::string latest = n(kLatestTime);
  std::vector<std::string> steps = {
      "CREATE TEMP TABLE report_params (host BIGINT, project TEXT, app TEXT, t_from BIGINT, "
      "t_to BIGINT)",
      "INSERT INTO report_params VALUES ($1, $2, $3, $4, $5)",
      // The plans need the tables' sizes and rough distinct counts, not fine
      // histograms: a sample of 3,000 rows instead of 30,000 (the tasks'
      // ANALYZE took a quarter of a 1,400-file report, and its sample grows
      // with the tables up to that size).
      dialect == Dialect::kPostgres ? "SET LOCAL default_statistics_target = 10" : "",
      // Its one row, and which parameters are NULL: without them, a
      // narrowing by report_params is taken to keep a few rows of
      // thousands, and a join after it becomes a scan per row.
      analyzed(dialect, "report_params"),
      "CREATE TEMP TABLE report_left (what TEXT, count BIGINT)",
      R"(CREATE TEMP TABLE report_host AS
  SELECT f.file_id, coalesce(h.hostid, -1) AS hostid
  FROM result_file f LEFT JOIN (SELECT file_id, min(hostid) AS hostid FROM hostid GROUP BY file_id) h
    ON h.file_id = f.file_id)",
      R"(CREATE TEMP TABLE report_task AS
SELECT t.*, h.hostid FROM task_summary t JOIN report_host h ON h.file_id = t.file_id
  CROSS JOIN report_params p
WHERE (p.host IS NULL OR h.hostid = p.host)
  AND (p.project IS NULL OR t.project = p.project)
  AND (p.app IS NULL OR t.app = p.app OR t.friendly_name = p.app)
  AND (p.t_from IS NULL OR coalesce(t.end_time, t.first_seen) >= p.t_from)
  AND (p.t_to IS NULL OR t.first_seen <= p.t_to))",
      "INSERT INTO report_left SELECT 'tasks with a time stamp outside the years 1970 to 9999', "
      "count(*) FROM report_task WHERE NOT (" +
          inTimeRange("first_seen") + ") OR (end_time IS NOT NULL AND NOT (" +
          inTimeRange("end_time") + "))",
      "DELETE FROM report_task WHERE NOT (" + inTimeRange("first_seen") +
          ") OR (end_time IS NOT NULL AND NOT (" + inTimeRange("end_time") + "))",
      "CREATE INDEX report_task_file ON report_task (file_id, run_line)",
      analyzed(dialect, "report_task"),
      R"(CREATE TEMP TABLE report_file AS
SELECT f.file_id, f.result_name, f.segment_count, f.cut_writes, f.line_count, h.hostid
FROM result_file f JOIN report_host h ON h.file_id = f.file_id CROSS JOIN report_params p
WHERE (p.host IS NULL OR h.hostid = p.host)
  AND ((p.project IS NULL AND p.app IS NULL AND p.t_from IS NULL AND p.t_to IS NULL)
       OR f.file_id IN (SELECT file_id FROM report_task)))",
      "CREATE INDEX report_file_id ON report_file (file_id)",
      analyzed(dialect, "report_file"),
      R"(INSERT INTO report_left SELECT 'new-work records with a time stamp outside the years 1970 to 9999', count(*)
FROM new_wu n CROSS JOIN report_params p
WHERE n.file_id IN (SELECT file_id FROM report_file) AND (p.project IS NULL OR n.project = p.project)
  AND (p.app IS NULL OR n.app = p.app OR n.friendly_name = p.app) AND NOT ()" +
          inTimeRange("n.time") + ")",
      // The files of the tasks whose series are drawn, and the run line of
      // each of their accounting records: the least run line after it in
      // its process start, read off one sort of both (latest first).
      "CREATE TEMP TABLE report_series_file AS SELECT DISTINCT file_id FROM (SELECT file_id "
      "FROM report_task WHERE conso_samples IS NOT NULL OR check_samples IS NOT NULL OR "
      "occupation_samples IS NOT NULL ORDER BY coalesce(end_time, first_seen) DESC, file_id "
      "DESC, result_name LIMIT " +
          n(kSeriesTasks) + ") p",
      R"(CREATE TEMP TABLE report_acct AS
WITH acct_raw AS (
  SELECT file_id, segment, line, time, 'upload' AS kind, CAST(output_bytes AS )" +
          real + R"() AS v1,
         CAST(final_cpu_time AS )" +
          real + R"() AS v2, CAST(NULL AS )" + real + R"() AS v3
  FROM upload WHERE file_id IN (SELECT file_id FROM report_series_file)
  UNION ALL SELECT file_id, segment, line, time, 'download', input_bytes, final_cpu_time, NULL
  FROM download WHERE file_id IN (SELECT file_id FROM report_series_file)
  UNION ALL SELECT file_id, segment, line, time, 'duree', final_cpu_time, final_elapsed_time, NULL
  FROM duree WHERE file_id IN (SELECT file_id FROM report_series_file)
  UNION ALL SELECT file_id, segment, line, time, 'conso', max_working_set, sample_count, NULL
  FROM conso_series WHERE file_id IN (SELECT file_id FROM report_series_file)
  UNION ALL SELECT file_id, segment, line, time, 'check', max_cpu_time, sample_count,
         max_checkpoint_cpu_time
  FROM check_series WHERE file_id IN (SELECT file_id FROM report_series_file)
  UNION ALL SELECT file_id, segment, line, time, 'occupation', max_slot_kib, sample_count, NULL
  FROM occupation_series WHERE file_id IN (SELECT file_id FROM report_series_file)
  UNION ALL SELECT file_id, segment, line, time, 'run', NULL, NULL, NULL
  FROM run WHERE file_id IN (SELECT file_id FROM report_series_file)),
scanned AS (
  SELECT a.*, min(CASE WHEN a.kind = 'run' THEN a.line END) OVER (
           PARTITION BY a.file_id, a.segment ORDER BY a.line DESC ROWS UNBOUNDED PRECEDING)
         AS run_line
  FROM acct_raw a)
SELECT file_id, segment, line, time, kind, v1, v2, v3, run_line FROM scanned
WHERE kind <> 'run')",
      "CREATE INDEX report_acct_task ON report_acct (file_id, run_line)",
      R"(CREATE TEMP TABLE report_run AS
SELECT f.file_id, f.result_name, f.hostid, f.segment_count, f.cut_writes,
       coalesce(t.tasks, 0) AS tasks, t.first_time, t.last_time
FROM report_file f
LEFT JOIN (SELECT file_id, count(*) AS tasks, min(first_seen) AS first_time,
                  max(coalesce(end_time, first_seen)) AS last_time
           FROM report_task GROUP BY file_id) t ON t.file_id = f.file_id)",
      // The cycles are counted for the runs drawn alone.
      R"(CREATE TEMP TABLE report_shown AS
SELECT r.file_id, r.result_name, r.hostid, r.segment_count, r.cut_writes,
       coalesce(c.cycles, 0) AS cycles, r.tasks, r.first_time, r.last_time
FROM (SELECT * FROM report_run ORDER BY coalesce(last_time, 0) DESC, file_id DESC LIMIT )" +
          n(kTimelineRuns) + R"() r
LEFT JOIN (SELECT file_id, count(*) AS cycles FROM cycle
           WHERE file_id IN (SELECT file_id FROM (SELECT file_id FROM report_run
                             ORDER BY coalesce(last_time, 0) DESC, file_id DESC LIMIT )" +
          n(kTimelineRuns) + R"() l)
           GROUP BY file_id) c ON c.file_id = r.file_id)",
      "INSERT INTO report_left SELECT 'task bars of the runs drawn (the first " +
          n(kTimelineTasks) + " of each run are)', coalesce(sum(CASE WHEN tasks > " +
          n(kTimelineTasks) + " THEN tasks - " + n(kTimelineTasks) +
          " ELSE 0 END), 0) FROM report_shown",
      R"(CREATE TEMP TABLE report_listed_host AS
SELECT hostid FROM (SELECT DISTINCT hostid FROM report_file) h ORDER BY hostid LIMIT )" +
          n(kListedHosts),
      "INSERT INTO report_left SELECT 'hosts not listed (the first " + n(kListedHosts) +
          " by host id are)', (SELECT count(DISTINCT hostid) FROM report_file) - (SELECT "
          "count(*) FROM report_listed_host)",
      R"(CREATE TEMP TABLE report_app AS
SELECT project, app, friendly_name, count(*) AS tasks FROM report_task
GROUP BY project, app, friendly_name ORDER BY count(*) DESC, project, app, friendly_name LIMIT )" +
          n(kListedApps),
      "INSERT INTO report_left SELECT 'applications not listed (the " + n(kListedApps) +
          " with the most tasks are; the charts draw the first " + n(kChartApps) +
          ")', (SELECT count(*) FROM (SELECT DISTINCT project, app, friendly_name FROM "
          "report_task) a) - (SELECT count(*) FROM report_app)",
      "INSERT INTO report_left SELECT 'finished tasks whose CPU time per elapsed time is "
      "negative or above " +
          n(kMaxCpuPerElapsed) +
          "', count(*) FROM report_task WHERE final_phase = 0 AND final_elapsed > 0 AND final_cpu "
          "IS NOT NULL AND NOT (final_cpu / final_elapsed BETWEEN 0 AND " +
          n(kMaxCpuPerElapsed) + ")",
      "INSERT INTO report_left SELECT 'tasks whose peak working set is negative or above " +
          n(static_cast<long long>(kMaxPeakMib)) +
          " MiB', count(*) FROM report_task WHERE peak_working_set IS NOT NULL AND NOT "
          "(peak_working_set / 1048576.0 BETWEEN 0 AND " +
          n(static_cast<long long>(kMaxPeakMib)) + ")",
  };
  // The cycle markers and the restarts carry only the host's clock time of
  // day: within a process start, each one lies the forward difference of
  // clock times after the one before it (elapsed), and the first
  // time-stamped record of the process start, written in the cycle before
  // it, gives the Unix time of that cycle. A process start without such a
  // record is placed within half a day of another one's.
  steps.push_back(R"(CREATE TEMP TABLE report_clock AS
WITH clock_read AS (
  SELECT file_id, segment, line, 'cycle' AS kind, cycle AS number, )" +
                  clockSeconds(dialect, "log_prefix") + R"( AS tod
  FROM cycle WHERE file_id IN (SELECT file_id FROM report_shown)
  UNION ALL
  SELECT file_id, segment, line, 'restart', segment, )" +
                  clockSeconds(dialect, "log_prefix") + R"(
  FROM method WHERE segment > 1 AND file_id IN (SELECT file_id FROM report_shown))
SELECT s.*, sum(s.step) OVER (PARTITION BY s.file_id, s.segment ORDER BY s.line
                              ROWS UNBOUNDED PRECEDING) AS elapsed,
       first_value(s.tod) OVER (PARTITION BY s.file_id, s.segment ORDER BY s.line
                                ROWS UNBOUNDED PRECEDING) AS tod0
FROM (SELECT r.*, coalesce((r.tod - lag(r.tod) OVER (PARTITION BY r.file_id, r.segment
                                                     ORDER BY r.line) + 86400) % 86400, 0)
             AS step
      FROM clock_read r WHERE r.tod IS NOT NULL) s)");
  steps.push_back(R"(CREATE TEMP TABLE report_anchor AS
WITH first_resources AS (
  SELECT file_id, segment, line, time FROM (
    SELECT file_id, segment, line, time,
           row_number() OVER (PARTITION BY file_id, segment ORDER BY line) AS k
    FROM resources WHERE file_id IN (SELECT file_id FROM report_shown)) r
  WHERE k = 1),
anchor_scan AS (
  SELECT m.*,
         max(CASE WHEN m.kind = 'cycle' THEN m.elapsed END) OVER w AS cycle_elapsed,
         max(CASE WHEN m.kind = 'cycle' THEN m.tod0 END) OVER w AS cycle_tod0,
         count(CASE WHEN m.kind = 'cycle' THEN 1 END) OVER w AS cycles_before
  FROM (SELECT file_id, segment, line, 'cycle' AS kind, elapsed, tod0,
               CAST(NULL AS BIGINT) AS time FROM report_clock WHERE kind = 'cycle'
        UNION ALL
        SELECT file_id, segment, line, 'anchor', NULL, NULL, time FROM first_resources) m
  WINDOW w AS (PARTITION BY m.file_id, m.segment ORDER BY m.line ROWS UNBOUNDED PRECEDING))
SELECT file_id, segment, time, (cycle_tod0 + cycle_elapsed) % 86400 AS tod,
       cycle_elapsed AS elapsed
FROM anchor_scan WHERE kind = 'anchor' AND cycles_before > 0 AND )" +
                  inTimeRange("time"));
  steps.push_back("CREATE INDEX report_anchor_segment ON report_anchor (file_id, segment)");
  // A mark of a process start with its own anchor is placed from it; the
  // others from the run's first anchor, within half a day.
  steps.push_back(R"(CREATE TEMP TABLE report_event AS
SELECT c.file_id, c.kind, c.number, a.time + c.elapsed - a.elapsed AS time
FROM report_clock c JOIN report_anchor a ON a.file_id = c.file_id AND a.segment = c.segment
UNION ALL
SELECT c.file_id, c.kind, c.number, a.time + (c.tod - a.tod + 129600) % 86400 - 43200
FROM report_clock c
JOIN (SELECT file_id, min(segment) AS segment FROM report_anchor GROUP BY file_id) fa
  ON fa.file_id = c.file_id
JOIN report_anchor a ON a.file_id = fa.file_id AND a.segment = fa.segment
WHERE NOT EXISTS (SELECT 1 FROM report_anchor own
                  WHERE own.file_id = c.file_id AND own.segment = c.segment))");
  steps.push_back(
      "INSERT INTO report_left SELECT 'cycle and restart marks placed outside the years 1970 to "
      "9999', count(*) FROM report_event WHERE NOT (" +
      inTimeRange("time") + ")");
  steps.push_back("DELETE FROM report_event WHERE NOT (" + inTimeRange("time") + ")");
  steps.push_back(
      "INSERT INTO report_left SELECT 'cycle and restart marks of the runs drawn (the "
      "first " +
      n(kTimelineMarks) +
      " of each kind in each run are)', count(*) FROM (SELECT row_number() OVER "
      "(PARTITION BY file_id, kind ORDER BY number, time) AS k FROM report_event) e "
      "WHERE k > " +
      n(kTimelineMarks));
  steps.erase(std::remove(steps.begin(), steps.end(), std::string()), steps.end());
  return steps;
}

// The queries' names for the temporary tables: names only, never copies
// (a table named twice in a query would otherwise be copied whole first).
const char* const kSelection = R"(WITH params AS NOT MATERIALIZED (SELECT * FROM report_params),
sel_task AS NOT MATERIALIZED (SELECT * FROM report_task),
sel_file AS NOT MATERIALIZED (SELECT * FROM report_file),
acct AS NOT MATERIALIZED (SELECT * FROM report_acct),
fin AS NOT MATERIALIZED (SELECT * FROM report_task),
shown AS NOT MATERIALIZED (SELECT * FROM report_shown)
)";

// Project, application and time narrowing of a table with those columns.
std::string narrowed(const std::string& alias) {
  return "(p.project IS NULL OR " + alias + ".project = p.project) AND (p.app IS NULL OR " + alias +
         ".app = p.app OR " + alias + ".friendly_name = p.app) AND (p.t_from IS NULL OR " + alias +
         ".time >= p.t_from) AND (p.t_to IS NULL OR " + alias + ".time <= p.t_to) AND " + alias +
         ".file_id IN (SELECT file_id FROM sel_file)";
}

}  // namespace

std::vector<std::string> reportPreparation(Dialect dialect) { return preparation(dialect); }

std::vector<ReportQuery> reportQueries(Dialect dialect) {
  const std::string with = kSelection;
  const std::string seriesRows =
      R"(, picked AS (
  SELECT * FROM fin
  WHERE conso_samples IS NOT NULL OR check_samples IS NOT NULL OR occupation_samples IS NOT NULL
  ORDER BY coalesce(end_time, first_seen) DESC, file_id DESC, result_name LIMIT )" +
      n(kSeriesTasks) + R"(),
picked_record AS (
  SELECT a.file_id, a.line, a.kind, p.result_name, p.final_elapsed
  FROM acct a JOIN picked p ON p.file_id = a.file_id AND p.run_line = a.run_line
  WHERE a.kind IN ('conso', 'check', 'occupation')),
packed AS (
  SELECT r.file_id, r.result_name, r.kind, r.final_elapsed, s.samples
  FROM conso_series s JOIN picked_record r ON r.file_id = s.file_id AND r.line = s.line
  WHERE r.kind = 'conso'
  UNION ALL
  SELECT r.file_id, r.result_name, r.kind, r.final_elapsed, s.samples
  FROM check_series s JOIN picked_record r ON r.file_id = s.file_id AND r.line = s.line
  WHERE r.kind = 'check'
  UNION ALL
  SELECT r.file_id, r.result_name, r.kind, r.final_elapsed, s.samples
  FROM occupation_series s JOIN picked_record r ON r.file_id = s.file_id AND r.line = s.line
  WHERE r.kind = 'occupation')
)";
  // The applications the histograms draw: those with the most tasks.
  const std::string chartApps =
      "(SELECT project, app, friendly_name FROM report_app ORDER BY "
      "tasks DESC, project, app, friendly_name LIMIT " +
      n(kChartApps) + ")";
  const std::string inChartApps = "(project, app, friendly_name) IN " + chartApps;
  const std::string peaks = R"(, peaks AS (
  SELECT project, app, friendly_name, peak_working_set / 1048576.0 AS mib FROM fin
  WHERE peak_working_set IS NOT NULL AND peak_working_set / 1048576.0 BETWEEN 0 AND )" +
                            n(static_cast<long long>(kMaxPeakMib)) + " AND " + inChartApps +
                            R"(),
nice(w) AS (VALUES (0.01), (0.02), (0.05), (0.1), (0.2), (0.5), (1.0), (2.0), (5.0), (10.0),
  (20.0), (50.0), (100.0), (200.0), (500.0), (1000.0), (2000.0), (5000.0), (10000.0),
  (20000.0), (50000.0), (100000.0)),
bin_width AS MATERIALIZED (
  SELECT (SELECT min(CAST(n.w AS DOUBLE PRECISION)) FROM nice n
          WHERE n.w * 20 >= (SELECT max(mib) FROM peaks)) AS w)
)";
  const std::string peakBin = truncated(dialect, "pk.mib / b.w");
  const std::string efficiency =
      "CASE WHEN final_phase = 0 AND final_elapsed > 0 THEN "
      "final_cpu / final_elapsed END";
  // CPU time per elapsed time in bins of a tenth, or wider for a
  // many-processor task: at most 40 bins up to the largest ratio drawn.
  const std::string ratios = R"(, ratio AS (
  SELECT project, app, friendly_name, final_cpu / final_elapsed AS r FROM fin
  WHERE final_phase = 0 AND final_elapsed > 0 AND final_cpu IS NOT NULL
    AND final_cpu / final_elapsed BETWEEN 0 AND )" +
                             n(kMaxCpuPerElapsed) + " AND " + inChartApps + R"(),
ratio_width AS MATERIALIZED (
  SELECT CASE WHEN max(r) <= 4 THEN 0.1 WHEN max(r) <= 8 THEN 0.2 WHEN max(r) <= 20 THEN 0.5
              WHEN max(r) <= 40 THEN 1.0 WHEN max(r) <= 80 THEN 2.0 ELSE 10.0 END AS w
  FROM ratio)
)";
  const std::string ratioBin = truncated(dialect, "x.r / b.w");
  // A sum of counts that cannot overflow: SQLite's total() is a double,
  // PostgreSQL's sum of BIGINT a numeric.
  const std::string newTasks = dialect == Dialect::kSqlite ? "total(n.count)" : "sum(n.count)";
  return {
      {"summary", with + R"(SELECT (SELECT count(*) FROM sel_file) AS runs,
  (SELECT count(DISTINCT hostid) FROM sel_file WHERE hostid <> -1) AS hosts,
  (SELECT count(*) FROM sel_file WHERE hostid = -1) AS runs_without_host,
  (SELECT count(*) FROM sel_task) AS tasks,
  (SELECT min(first_seen) FROM sel_task) AS first_time,
  (SELECT max(coalesce(end_time, first_seen)) FROM sel_task) AS last_time,
  (SELECT count(*) FROM result_file) AS runs_in_database,
  (SELECT count(*) FROM result_error) AS work_units_in_error)"},
      {"left_out", R"(SELECT what, count FROM report_left WHERE count > 0 ORDER BY what)"},
      {"hosts", with + R"(SELECT f.hostid, max(m.processor_model) AS processor_model,
  max(m.client_cpus) AS client_cpus, max(m.host_cpus) AS host_cpus,
  count(DISTINCT f.file_id) AS runs
FROM sel_file f LEFT JOIN p_model m ON m.file_id = f.file_id
WHERE f.hostid IN (SELECT hostid FROM report_listed_host)
GROUP BY f.hostid ORDER BY f.hostid)"},
      {"adapters", with + R"(SELECT f.hostid, e.device_string, count(DISTINCT f.file_id) AS runs
FROM sel_file f JOIN edd e ON e.file_id = f.file_id
WHERE f.hostid IN (SELECT hostid FROM report_listed_host)
GROUP BY f.hostid, e.device_string ORDER BY f.hostid, e.device_string LIMIT )" +
                       n(kListedRows)},
      {"gpus", with + R"(SELECT f.hostid, g.vendor, g.device_num, g.name,
  max(g.compute_units) AS compute_units, max(g.clock_mhz) AS clock_mhz,
  count(DISTINCT f.file_id) AS runs
FROM sel_file f JOIN gpu g ON g.file_id = f.file_id
WHERE f.hostid IN (SELECT hostid FROM report_listed_host)
GROUP BY f.hostid, g.vendor, g.device_num, g.name ORDER BY f.hostid, g.vendor, g.device_num, g.name
LIMIT )" + n(kListedRows)},
      {"runs",
       with + R"(SELECT file_id, result_name, hostid, segment_count, cut_writes, cycles, tasks,
  first_time, last_time
FROM shown ORDER BY coalesce(last_time, 0) DESC, file_id DESC)"},
      {"timeline_tasks",
       with + R"(SELECT file_id, result_name, project, app, friendly_name, first_seen,
  end_time, final_phase, weight, resources
FROM (SELECT t.*, row_number() OVER (PARTITION BY t.file_id ORDER BY t.first_seen, t.result_name)
             AS k
      FROM sel_task t WHERE t.file_id IN (SELECT file_id FROM shown)) x
WHERE k <= )" +
           n(kTimelineTasks) +
           R"(
ORDER BY file_id, first_seen, result_name)"},
      {"timeline_events", R"(SELECT file_id, kind, number, time
FROM (SELECT e.*, row_number() OVER (PARTITION BY e.file_id, e.kind ORDER BY e.number, e.time)
             AS k
      FROM report_event e) x
WHERE k <= )" + n(kTimelineMarks) +
                              R"(
ORDER BY file_id, kind, number)"},
      {"tasks", with + R"(SELECT * FROM (
  SELECT file_id, result_name, hostid, project, app, friendly_name, first_seen, end_time,
    final_phase, weight, final_cpu, final_elapsed, )" +
                    efficiency + R"( AS cpu_efficiency,
    upload_bytes, download_bytes, peak_working_set, last_checkpoint, peak_slot_kib,
    conso_samples
  FROM fin) x
ORDER BY coalesce(end_time, first_seen) DESC, file_id DESC, result_name LIMIT )" +
                    n(kListedTasks)},
      // The drawn tasks' packed series; expandSeries makes them points.
      {"series", with + seriesRows + R"(SELECT file_id, result_name, kind AS series, final_elapsed,
  samples
FROM packed ORDER BY file_id, result_name, series)"},
      {"peak_working_set", with + peaks + "SELECT pk.project, pk.app, pk.friendly_name, " +
                               peakBin + R"( AS bin, b.w AS bin_mib, count(*) AS tasks
FROM peaks pk CROSS JOIN bin_width b
GROUP BY pk.project, pk.app, pk.friendly_name, )" +
                               peakBin +
                               R"(, b.w
ORDER BY bin, pk.project, pk.app, pk.friendly_name)"},
      {"cpu_efficiency", with + ratios + "SELECT x.project, x.app, x.friendly_name, " + ratioBin +
                             R"( AS bin, b.w AS bin_width, count(*) AS tasks
FROM ratio x CROSS JOIN ratio_width b
GROUP BY x.project, x.app, x.friendly_name, )" +
                             ratioBin +
                             R"(, b.w
ORDER BY bin, x.project, x.app, x.friendly_name)"},
      {"app_stats", with + R"(SELECT project, app, friendly_name, count(*) AS tasks,
  count(peak_working_set) AS sampled,
  min(peak_working_set) / 1048576.0 AS peak_min_mib,
  avg(peak_working_set) / 1048576.0 AS peak_avg_mib,
  max(peak_working_set) / 1048576.0 AS peak_max_mib,
  count()" + efficiency +
                        R"() AS finished, min()" + efficiency + R"() AS efficiency_min,
  avg()" + efficiency + R"() AS efficiency_avg, max()" +
                        efficiency + R"() AS efficiency_max
FROM fin WHERE (project, app, friendly_name) IN (SELECT project, app, friendly_name FROM report_app)
GROUP BY project, app, friendly_name ORDER BY project, app, friendly_name)"},
      {"new_work", with + R"(SELECT * FROM (
  SELECT n.project, n.app, n.friendly_name, n.time / 86400 AS day, )" +
                       newTasks + R"( AS new_tasks
  FROM new_wu n CROSS JOIN params p WHERE )" +
                       narrowed("n") + " AND " + inTimeRange("n.time") + R"(
  GROUP BY n.project, n.app, n.friendly_name, n.time / 86400
  ORDER BY day DESC, n.project, n.app, n.friendly_name LIMIT )" +
                       n(kListedRows) + R"() x
ORDER BY day, project, app, friendly_name)"},
      {"app_downloads", with + R"(SELECT d.project, d.app, d.friendly_name,
  max(d.app_bytes) AS max_bytes, min(d.app_bytes) AS min_bytes,
  count(DISTINCT f.hostid) AS hosts, count(DISTINCT d.file_id) AS runs
FROM dl_app d JOIN sel_file f ON f.file_id = d.file_id CROSS JOIN params p WHERE )" +
                            narrowed("d") + R"(
GROUP BY d.project, d.app, d.friendly_name
ORDER BY max_bytes DESC, d.project, d.app, d.friendly_name LIMIT )" +
                            n(kChartApps * 5)},
  };
}
