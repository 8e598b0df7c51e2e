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

// The tasks a report covers, narrowed by host, project, application and
// time: one table read, the parameters bound ($1 to $5), so that PostgreSQL
// plans with their values (a narrowing left out is no test at all) and no
// misjudged count of rows can make a join rescan a table per task.
std::string taskScope(const std::string& alsoJoined = "") {
  const std::string host = "CAST($1 AS BIGINT)";
  const std::string project = "CAST($2 AS TEXT)";
  const std::string app = "CAST($3 AS TEXT)";
  const std::string from = "CAST($4 AS BIGINT)";
  const std::string to = "CAST($5 AS BIGINT)";
  return "FROM task_summary t" + alsoJoined + "\nWHERE (" + host +
         " IS NULL OR t.hostid = " + host + ") AND (" + project +
         " IS NULL OR t.project = " + project + ")\n  AND (" + app + " IS NULL OR t.app = " + app +
         " OR t.friendly_name = " + app + ")\n  AND (" + from +
         " IS NULL OR coalesce(t.end_time, t.first_seen) >= " + from + ")\n  AND (" + to +
         " IS NULL OR t.first_seen <= " + to + ")";
}

// A task whose times a chart can show; the others are left out (and
// counted). A task with no first time is kept, as it always was. Written as
// ranges, which PostgreSQL's statistics estimate (it takes a test of a
// computed value to keep almost nothing, and plans for that).
std::string drawnTest() {
  return "(t.first_seen IS NULL OR " + inTimeRange("t.first_seen") +
         ") AND (t.end_time IS NULL OR " + inTimeRange("t.end_time") + ")";
}

// 1 for a task drawn, 0 for one left out.
std::string drawnFlag() { return "CASE WHEN " + drawnTest() + " THEN 1 ELSE 0 END"; }

// A sum of doubles that never fails: SQLite's sum() of integers stops at 2^63.
std::string total(Dialect dialect, const std::string& expression) {
  return (dialect == Dialect::kSqlite ? "total(" : "sum(") + expression + ")";
}

// The narrowing and what the page draws, computed into temporary tables of
// the session that every query then reads. The tasks are read twice, each
// a pass of one table with the narrowing applied (no copy of them): grouped
// by file and application, from which every count, extreme and mean of the
// page is derived, and for the two histograms' bins of every application
// (the queries keep the charted applications').
// The tasks listed are read from the end of task_summary's index of last
// times. Everything else reads small tables, or seeks by file (the runs
// drawn), so that the work grows with the rows read:
//   report_params: the five parameters
//   report_host:   each result file of the host narrowed to, with its host
//                  id (-1 when it has none)
//   report_cell:   the covered tasks grouped by file, application and
//                  whether a chart can show their times (drawn): counts,
//                  times, peak working sets and CPU time per elapsed time
//                  (extremes, sums, the largest a chart draws)
//   report_file:   the covered runs with their tasks' count and span
//   report_app:    the applications listed, in their place (the most
//                  tasks first), and how many the drawn tasks have (apps)
//   report_width, report_bin: the histograms' bin widths, set by the
//                  charted applications' largest values, and their bins
//                  (-1: a value beyond what a chart shows)
//   report_listed, report_picked: the tasks listed, and those whose series
//                  are drawn (the latest with series)
//   report_shown:  the latest runs, drawn as timelines
//   report_clock, report_anchor, report_event: the cycle and restart marks
//                  of the runs drawn, the time-stamped record that places
//                  each process start's, and the marks placed
//   report_listed_host: the hosts listed
//   report_left:   what the page leaves out, and how much (shown on it)
std::vector<std::string> preparation(Dialect dialect) {
  const std::string peakMib = "t.peak_working_set / 1048576.0";
  const std::string maxPeak = n(static_cast<long long>(kMaxPeakMib));
  const std::string ratio = "t.final_cpu / t.final_elapsed";
  const std::string ratioTaken =
      "t.final_phase = 0 AND t.final_elapsed > 0 AND t.final_cpu IS NOT NULL";
  const std::string ratioDrawn =
      ratioTaken + " AND " + ratio + " BETWEEN 0 AND " + n(kMaxCpuPerElapsed);
  const std::string efficiency =
      "CASE WHEN t.final_phase = 0 AND t.final_elapsed > 0 THEN " + ratio + " END";
  const std::string peakDrawn =
      "t.peak_working_set IS NOT NULL AND " + peakMib + " BETWEEN 0 AND " + maxPeak;
  // The applications the histograms draw: those with the most tasks.
  const std::string charted = "place <= " + n(kChartApps);
  const std::string everyNarrowingNull =
      "(p.project IS NULL AND p.app IS NULL AND p.t_from IS NULL AND p.t_to IS NULL)";
  const std::string seriesTaken =
      "(conso_samples IS NOT NULL OR check_samples IS NOT NULL OR occupation_samples IS NOT "
      "NULL)";
  const std::string latestFirst =
      "ORDER BY coalesce(end_time, first_seen) DESC, file_id DESC, result_name";
  std::vector<std::string> steps = {
      "CREATE TEMP TABLE report_params (host BIGINT, project TEXT, app TEXT, t_from BIGINT, "
      "t_to BIGINT)",
      "INSERT INTO report_params VALUES ($1, $2, $3, $4, $5)",
      // The plans need the tables' sizes and rough distinct counts, not fine
      // histograms: a sample of 3,000 rows instead of 30,000.
      dialect == Dialect::kPostgres ? "SET LOCAL default_statistics_target = 10" : "",
      // Compiling a plan costs tens of milliseconds, more than any of these
      // statements gains from it: the costs that call for it are guesses
      // about temporary tables.
      dialect == Dialect::kPostgres ? "SET LOCAL jit = off" : "",
      // Its one row, and which parameters are NULL: without them, a
      // narrowing by report_params is taken to keep a few rows of
      // thousands, and a join after it becomes a scan per row.
      analyzed(dialect, "report_params"),
      R"(CREATE TEMP TABLE report_host AS
SELECT f.file_id, coalesce(h.hostid, -1) AS hostid
FROM result_file f LEFT JOIN (SELECT file_id, min(hostid) AS hostid FROM hostid GROUP BY file_id) h
  ON h.file_id = f.file_id CROSS JOIN report_params p
WHERE p.host IS NULL OR coalesce(h.hostid, -1) = p.host)",
      analyzed(dialect, "report_host"),
      "CREATE TEMP TABLE report_cell AS\nSELECT t.file_id, t.project, t.app, t.friendly_name, " +
          drawnFlag() +
          R"( AS drawn,
  count(*) AS tasks, min(t.first_seen) AS first_time,
  max(coalesce(t.end_time, t.first_seen)) AS last_time,
  count(t.peak_working_set) AS sampled, min(t.peak_working_set) AS peak_min, )" +
          total(dialect, "t.peak_working_set") +
          R"( AS peak_sum,
  max(t.peak_working_set) AS peak_max, max(CASE WHEN )" +
          peakDrawn + " THEN " + peakMib + R"( END) AS peak_drawn,
  count()" +
          efficiency + ") AS finished, min(" + efficiency + ") AS efficiency_min, " +
          total(dialect, efficiency) + " AS efficiency_sum, max(" + efficiency +
          R"() AS efficiency_max,
  max(CASE WHEN )" +
          ratioDrawn + " THEN " + ratio + R"( END) AS ratio_drawn
)" + taskScope() +
          "\nGROUP BY t.file_id, t.project, t.app, t.friendly_name, " + drawnFlag(),
      R"(CREATE TEMP TABLE report_file AS
SELECT f.file_id, f.result_name, f.segment_count, f.cut_writes, f.line_count, h.hostid,
       coalesce(c.tasks, 0) AS tasks, c.first_time, c.last_time
FROM result_file f JOIN report_host h ON h.file_id = f.file_id
LEFT JOIN (SELECT file_id, sum(tasks) AS tasks, min(first_time) AS first_time,
                  max(last_time) AS last_time
           FROM report_cell WHERE drawn = 1 GROUP BY file_id) c ON c.file_id = f.file_id
CROSS JOIN report_params p
WHERE )" + everyNarrowingNull +
          " OR c.file_id IS NOT NULL",
      "CREATE INDEX report_file_id ON report_file (file_id)",
      analyzed(dialect, "report_file"),
      R"(CREATE TEMP TABLE report_app AS
SELECT a.*, row_number() OVER (ORDER BY tasks DESC, project, app, friendly_name) AS place,
       count(*) OVER () AS apps
FROM (SELECT project, app, friendly_name, sum(tasks) AS tasks, sum(sampled) AS sampled,
  min(peak_min) AS peak_min, )" +
          total(dialect, "peak_sum") +
          R"( AS peak_sum, max(peak_max) AS peak_max,
  max(peak_drawn) AS peak_drawn, sum(finished) AS finished, min(efficiency_min) AS efficiency_min,
  )" + total(dialect, "efficiency_sum") +
          R"( AS efficiency_sum, max(efficiency_max) AS efficiency_max,
  max(ratio_drawn) AS ratio_drawn
FROM report_cell WHERE drawn = 1 GROUP BY project, app, friendly_name) a
ORDER BY tasks DESC, project, app, friendly_name LIMIT )" +
          n(kListedApps),
      // Peak working sets in MiB, in bins of a width that puts the largest
      // drawn at most 20 bins out; CPU time per elapsed time in bins of a
      // tenth, or wider for a many-processor task: at most 40 bins up to
      // the largest ratio drawn.
      R"(CREATE TEMP TABLE report_width AS
WITH nice(w) AS (VALUES (0.01), (0.02), (0.05), (0.1), (0.2), (0.5), (1.0), (2.0), (5.0), (10.0),
  (20.0), (50.0), (100.0), (200.0), (500.0), (1000.0), (2000.0), (5000.0), (10000.0),
  (20000.0), (50000.0), (100000.0)),
widest AS (SELECT max(a.peak_drawn) AS peak, max(a.ratio_drawn) AS ratio
           FROM report_app a WHERE a.)" +
          charted + R"()
SELECT (SELECT min(CAST(n.w AS DOUBLE PRECISION)) FROM nice n WHERE n.w * 20 >= x.peak) AS peak_w,
  CASE WHEN x.ratio <= 4 THEN 0.1 WHEN x.ratio <= 8 THEN 0.2 WHEN x.ratio <= 20 THEN 0.5
       WHEN x.ratio <= 40 THEN 1.0 WHEN x.ratio <= 80 THEN 2.0 ELSE 10.0 END AS ratio_w
FROM widest x)",
      "CREATE TEMP TABLE report_bin AS\nSELECT t.project, t.app, t.friendly_name,\n  CASE WHEN " +
          peakDrawn + " THEN " + truncated(dialect, peakMib + " / w.peak_w") +
          " WHEN t.peak_working_set IS NOT NULL THEN -1 END AS peak_bin,\n  CASE WHEN " +
          ratioDrawn + " THEN " + truncated(dialect, ratio + " / w.ratio_w") + " WHEN " +
          ratioTaken + " THEN -1 END AS ratio_bin,\n  " + drawnFlag() +
          " AS drawn, count(*) AS tasks\n" + taskScope(" CROSS JOIN report_width w") +
          "\nGROUP BY t.project, t.app, t.friendly_name, peak_bin, ratio_bin, drawn",
      // Sorted by their keys alone, then read whole.
      "CREATE TEMP TABLE report_listed AS\nSELECT l.* FROM (SELECT t.file_id, "
      "t.result_name, coalesce(t.end_time, t.first_seen) AS last_time " +
          taskScope() + " AND " + drawnTest() +
          "\nORDER BY last_time DESC, t.file_id DESC, t.result_name LIMIT " + n(kListedTasks) +
          ") k\nJOIN task_summary l ON l.file_id = k.file_id AND l.result_name = k.result_name",
      // The latest tasks with series: among the tasks listed when enough of
      // them have series (the same order), else read from all.
      "CREATE TEMP TABLE report_picked AS\nSELECT * FROM (SELECT file_id, result_name, "
      "first_seen, end_time, run_line, final_elapsed FROM report_listed WHERE " +
          seriesTaken + "\n  AND (SELECT count(*) FROM report_listed WHERE " + seriesTaken +
          ") >= " + n(kSeriesTasks) +
          "\nUNION ALL SELECT * FROM (SELECT t.file_id, t.result_name, t.first_seen, t.end_time, "
          "t.run_line, t.final_elapsed " +
          taskScope() + " AND " + drawnTest() + " AND (t.conso_samples IS NOT NULL OR " +
          "t.check_samples IS NOT NULL OR t.occupation_samples IS NOT NULL)\n  AND (SELECT "
          "count(*) FROM report_listed WHERE " +
          seriesTaken + ") < " + n(kSeriesTasks) +
          "\n  ORDER BY coalesce(t.end_time, t.first_seen) DESC, t.file_id DESC, t.result_name "
          "LIMIT " +
          n(kSeriesTasks) + ") f) x\n" + latestFirst + " LIMIT " + n(kSeriesTasks),
      analyzed(dialect, "report_picked"),
      // The cycles are counted for the runs drawn alone.
      R"(CREATE TEMP TABLE report_shown AS
SELECT r.file_id, r.result_name, r.hostid, r.segment_count, r.cut_writes,
       coalesce(c.cycles, 0) AS cycles, r.tasks, r.first_time, r.last_time
FROM (SELECT * FROM report_file ORDER BY coalesce(last_time, 0) DESC, file_id DESC LIMIT )" +
          n(kTimelineRuns) + R"() r
LEFT JOIN (SELECT file_id, count(*) AS cycles FROM cycle
           WHERE file_id IN (SELECT file_id FROM (SELECT file_id FROM report_file
                             ORDER BY coalesce(last_time, 0) DESC, file_id DESC LIMIT )" +
          n(kTimelineRuns) + R"() l)
           GROUP BY file_id) c ON c.file_id = r.file_id)",
      analyzed(dialect, "report_shown"),
      R"(CREATE TEMP TABLE report_listed_host AS
SELECT hostid FROM (SELECT DISTINCT hostid FROM report_file) h ORDER BY hostid LIMIT )" +
          n(kListedHosts),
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
  // Each anchor reads the cycles before it in its process start.
  steps.push_back("CREATE INDEX report_clock_line ON report_clock (file_id, segment, line)");
  steps.push_back(R"(CREATE TEMP TABLE report_anchor AS
WITH first_resources AS (
  SELECT file_id, segment, line, time FROM (
    SELECT file_id, segment, line, time,
           row_number() OVER (PARTITION BY file_id, segment ORDER BY line) AS k
    FROM resources WHERE file_id IN (SELECT file_id FROM report_shown)) r
  WHERE k = 1),
anchor_at AS (
  SELECT file_id, segment, line, time FROM first_resources WHERE )" +
                  inTimeRange("time") + R"()
SELECT a.file_id, a.segment, a.time, (max(c.tod0) + max(c.elapsed)) % 86400 AS tod,
       max(c.elapsed) AS elapsed
FROM anchor_at a JOIN report_clock c
  ON c.file_id = a.file_id AND c.segment = a.segment AND c.kind = 'cycle' AND c.line < a.line
GROUP BY a.file_id, a.segment, a.time)");
  steps.push_back("CREATE INDEX report_anchor_segment ON report_anchor (file_id, segment)");
  // A mark of a process start with its own anchor is placed from it; the
  // others from the run's first anchor, within half a day.
  // Each mark numbered within its run and kind among those a chart can
  // show (drawn), for the cap of the marks drawn.
  steps.push_back(R"(CREATE TEMP TABLE report_event AS
SELECT x.*, CASE WHEN x.drawn = 1 THEN row_number() OVER (
         PARTITION BY x.file_id, x.kind, x.drawn ORDER BY x.number, x.time) END AS k
FROM (SELECT e.*, CASE WHEN NOT ()" +
                  inTimeRange("e.time") + R"() THEN 0 ELSE 1 END AS drawn FROM (
  SELECT c.file_id, c.kind, c.number, a.time + c.elapsed - a.elapsed AS time
  FROM report_clock c JOIN report_anchor a ON a.file_id = c.file_id AND a.segment = c.segment
  UNION ALL
  SELECT c.file_id, c.kind, c.number, a.time + (c.tod - a.tod + 129600) % 86400 - 43200
  FROM report_clock c
  JOIN (SELECT file_id, min(segment) AS segment FROM report_anchor GROUP BY file_id) fa
    ON fa.file_id = c.file_id
  JOIN report_anchor a ON a.file_id = fa.file_id AND a.segment = fa.segment
  WHERE NOT EXISTS (SELECT 1 FROM report_anchor own
                    WHERE own.file_id = c.file_id AND own.segment = c.segment)) e) x)");
  // What the page leaves out, and how much: one row per kind, from the
  // tables above, gathered by one statement.
  const std::vector<std::string> leftOut = {
      "SELECT 'tasks with a time stamp outside the years 1970 to 9999', "
      "coalesce(sum(tasks), 0) FROM report_cell WHERE drawn = 0",
      R"(SELECT 'new-work records with a time stamp outside the years 1970 to 9999', count(*)
FROM new_wu n CROSS JOIN report_params p
WHERE n.file_id IN (SELECT file_id FROM report_file) AND (p.project IS NULL OR n.project = p.project)
  AND (p.app IS NULL OR n.app = p.app OR n.friendly_name = p.app) AND NOT ()" +
          inTimeRange("n.time") + ")",
      "SELECT 'applications not listed (the " + n(kListedApps) +
          " with the most tasks are; the charts draw the first " + n(kChartApps) +
          ")', (SELECT coalesce(max(apps), 0) FROM report_app) - (SELECT count(*) FROM report_app)",
      "SELECT 'finished tasks whose CPU time per elapsed time is "
      "negative or above " +
          n(kMaxCpuPerElapsed) +
          "', coalesce(sum(tasks), 0) FROM report_bin WHERE drawn = 1 AND ratio_bin = -1",
      "SELECT 'tasks whose peak working set is negative or above " + maxPeak +
          " MiB', coalesce(sum(tasks), 0) FROM report_bin WHERE drawn = 1 AND peak_bin = -1",
      "SELECT 'task bars of the runs drawn (the first " + n(kTimelineTasks) +
          " of each run are)', coalesce(sum(CASE WHEN tasks > " + n(kTimelineTasks) +
          " THEN tasks - " + n(kTimelineTasks) + " ELSE 0 END), 0) FROM report_shown",
      "SELECT 'hosts not listed (the first " + n(kListedHosts) +
          " by host id are)', (SELECT count(DISTINCT hostid) FROM report_file) - (SELECT "
          "count(*) FROM report_listed_host)",
      "SELECT 'cycle and restart marks placed outside the years 1970 to "
      "9999', count(*) FROM report_event WHERE drawn = 0",
      "SELECT 'cycle and restart marks of the runs drawn (the "
      "first " +
          n(kTimelineMarks) +
          " of each kind in each run are)', count(*) FROM report_event WHERE drawn = 1 AND k > " +
          n(kTimelineMarks),
  };
  std::string leftCounts;
  for (const std::string& count : leftOut) {
    leftCounts += (leftCounts.empty() ? "" : "\nUNION ALL ") + count;
  }
  steps.push_back("CREATE TEMP TABLE report_left AS\nWITH counted (what, count) AS (" + leftCounts +
                  ")\nSELECT what, count FROM counted");
  steps.erase(std::remove(steps.begin(), steps.end(), std::string()), steps.end());
  return steps;
}

// The queries' names for the temporary tables: names only, never copies
// (a table named twice in a query would otherwise be copied whole first).
const char* const kSelection = R"(WITH params AS NOT MATERIALIZED (SELECT * FROM report_params),
sel_file AS NOT MATERIALIZED (SELECT * FROM report_file),
shown AS NOT MATERIALIZED (SELECT * FROM report_shown)
)";

// Project, application and time narrowing of a table with those columns.
std::string narrowed(const std::string& alias) {
  return "(p.project IS NULL OR " + alias + ".project = p.project) AND (p.app IS NULL OR " + alias +
         ".app = p.app OR " + alias + ".friendly_name = p.app) AND (p.t_from IS NULL OR " + alias +
         ".time >= p.t_from) AND (p.t_to IS NULL OR " + alias + ".time <= p.t_to) AND " + alias +
         ".file_id IN (SELECT file_id FROM sel_file)";
}

// A histogram of the charted applications from report_bin: the tasks of
// each application and bin (bin column), with the bin's width (width column
// of report_width, named widthName).
std::string histogram(const std::string& bin, const std::string& width,
                      const std::string& widthName) {
  return "SELECT b.project, b.app, b.friendly_name, b." + bin + " AS bin,\n  w." + width + " AS " +
         widthName +
         R"(, sum(b.tasks) AS tasks
FROM report_bin b JOIN report_app c ON c.project = b.project AND c.app = b.app
  AND c.friendly_name = b.friendly_name AND c.place <= )" +
         n(kChartApps) + "\nCROSS JOIN report_width w WHERE b.drawn = 1 AND b." + bin +
         " >= 0\nGROUP BY b.project, b.app, b.friendly_name, b." + bin + ", w." + width +
         "\nORDER BY bin, b.project, b.app, b.friendly_name";
}

}  // namespace

std::vector<std::string> reportPreparation(Dialect dialect) { return preparation(dialect); }

std::vector<ReportQuery> reportQueries(Dialect dialect) {
  const std::string with = kSelection;
  // The series records of the drawn tasks: those of a task's process start
  // whose least run line after them is its run record's (a task's
  // accounting records are contiguous and end with it), read off one sort
  // of its files' series and run records (latest first).
  const std::string seriesRows =
      R"(, series_file AS (SELECT DISTINCT file_id FROM report_picked),
acct_raw AS (
  SELECT file_id, segment, line, 'conso' AS kind FROM conso_series
  WHERE file_id IN (SELECT file_id FROM series_file)
  UNION ALL SELECT file_id, segment, line, 'check' FROM check_series
  WHERE file_id IN (SELECT file_id FROM series_file)
  UNION ALL SELECT file_id, segment, line, 'occupation' FROM occupation_series
  WHERE file_id IN (SELECT file_id FROM series_file)
  UNION ALL SELECT file_id, segment, line, 'run' FROM run
  WHERE file_id IN (SELECT file_id FROM series_file)),
scanned AS (
  SELECT a.*, min(CASE WHEN a.kind = 'run' THEN a.line END) OVER (
           PARTITION BY a.file_id, a.segment ORDER BY a.line DESC ROWS UNBOUNDED PRECEDING)
         AS run_line
  FROM acct_raw a),
picked_record AS (
  SELECT a.file_id, a.line, a.kind, p.result_name, p.final_elapsed
  FROM scanned a JOIN report_picked p ON p.file_id = a.file_id AND p.run_line = a.run_line
  WHERE a.kind <> 'run'),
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
  // A sum of counts that cannot overflow: SQLite's total() is a double,
  // PostgreSQL's sum of BIGINT a numeric.
  const std::string newTasks = dialect == Dialect::kSqlite ? "total(n.count)" : "sum(n.count)";
  return {
      {"summary", with + R"(SELECT (SELECT count(*) FROM sel_file) AS runs,
  (SELECT count(DISTINCT hostid) FROM sel_file WHERE hostid <> -1) AS hosts,
  (SELECT count(*) FROM sel_file WHERE hostid = -1) AS runs_without_host,
  (SELECT coalesce(sum(tasks), 0) FROM report_cell WHERE drawn = 1) AS tasks,
  (SELECT min(first_time) FROM report_cell WHERE drawn = 1) AS first_time,
  (SELECT max(last_time) FROM report_cell WHERE drawn = 1) AS last_time,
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
      // The runs drawn lead: their tasks are read by file.
      {"timeline_tasks",
       R"(SELECT file_id, result_name, project, app, friendly_name, first_seen,
  end_time, final_phase, weight, resources
FROM (SELECT t.*, row_number() OVER (PARTITION BY t.file_id ORDER BY t.first_seen, t.result_name)
             AS k
      FROM report_shown s CROSS JOIN task_summary t CROSS JOIN report_params p
      WHERE t.file_id = s.file_id AND (p.project IS NULL OR t.project = p.project)
        AND (p.app IS NULL OR t.app = p.app OR t.friendly_name = p.app)
        AND (p.t_from IS NULL OR coalesce(t.end_time, t.first_seen) >= p.t_from)
        AND (p.t_to IS NULL OR t.first_seen <= p.t_to) AND )" +
           drawnTest() + R"() x
WHERE k <= )" +
           n(kTimelineTasks) +
           R"(
ORDER BY file_id, first_seen, result_name)"},
      {"timeline_events", R"(SELECT file_id, kind, number, time FROM report_event
WHERE drawn = 1 AND k <= )" + n(kTimelineMarks) +
                              R"(
ORDER BY file_id, kind, number)"},
      {"tasks", R"(SELECT file_id, result_name, hostid, project, app, friendly_name, first_seen,
  end_time, final_phase, weight, final_cpu, final_elapsed,
  CASE WHEN final_phase = 0 AND final_elapsed > 0 THEN final_cpu / final_elapsed END
    AS cpu_efficiency,
  upload_bytes, download_bytes, peak_working_set, last_checkpoint, peak_slot_kib, conso_samples
FROM report_listed
ORDER BY coalesce(end_time, first_seen) DESC, file_id DESC, result_name)"},
      // The drawn tasks' packed series; expandSeries makes them points.
      {"series", with + seriesRows + R"(SELECT file_id, result_name, kind AS series, final_elapsed,
  samples
FROM packed ORDER BY file_id, result_name, series)"},
      {"peak_working_set", histogram("peak_bin", "peak_w", "bin_mib")},
      {"cpu_efficiency", histogram("ratio_bin", "ratio_w", "bin_width")},
      {"app_stats", R"(SELECT project, app, friendly_name, tasks, sampled,
  peak_min / 1048576.0 AS peak_min_mib,
  CASE WHEN sampled > 0 THEN peak_sum / sampled / 1048576.0 END AS peak_avg_mib,
  peak_max / 1048576.0 AS peak_max_mib, finished, efficiency_min,
  CASE WHEN finished > 0 THEN efficiency_sum / finished END AS efficiency_avg, efficiency_max
FROM report_app ORDER BY project, app, friendly_name)"},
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
