/*
 * Builds the SQL text of the report; nothing is run here. The preparation has to run first, in
 * order and in the same session as the queries, because its temporary tables hold the narrowing
 * and the final values that the queries read. Each query starts with the same list of names for
 * those tables, so the tables of the page agree on which runs and tasks are covered. The dialect
 * changes only how clock text is matched and how numbers are truncated; the remaining text is
 * shared by both databases.
 */
#include "records/report_queries.h"

namespace {

// Seconds of the day of a log prefix ("HH:MM:SS (pid):"), NULL when the
// prefix holds one of the runtime's failure texts instead.
std::string clockSeconds(Dialect dialect, const std::string& column) {
  // The test guards the casts below: PostgreSQL would refuse the whole query on a text that is not
  // a number, and SQLite would quietly read it as 0. GLOB has to match the whole value, hence the
  // closing star, while the regular expression may match anywhere and needs its ^.
  std::string test = dialect == Dialect::kSqlite
                         ? column + " GLOB '[0-9][0-9]:[0-5][0-9]:[0-5][0-9]*'"
                         : column + " ~ '^[0-9][0-9]:[0-5][0-9]:[0-5][0-9]'";
  // "13:05:09 (42):" gives 13 * 3600 + 5 * 60 + 9 = 47109. The CASE has no ELSE, so another text
  // gives NULL, and the timeline's clock leaves such lines out.
  return "CASE WHEN " + test + " THEN CAST(substr(" + column +
         ", 1, 2) AS BIGINT) * 3600 + CAST(substr(" + column +
         ", 4, 2) AS BIGINT) * 60 + CAST(substr(" + column + ", 7, 2) AS BIGINT) END";
}

// A non-negative number truncated to a whole one: PostgreSQL's cast rounds.
std::string truncated(Dialect dialect, const std::string& expression) {
  // For numbers from 0 up this is the floor, so bin k holds the values from k up to, but not
  // including, k + 1. Without trunc, 2.7 would count in bin 3 on PostgreSQL and in bin 2 on
  // SQLite.
  return dialect == Dialect::kSqlite ? "CAST(" + expression + " AS BIGINT)"
                                     : "CAST(trunc(" + expression + ") AS BIGINT)";
}

// The narrowing and the tasks' final values, computed once into temporary
// tables of the session that every query then reads:
//   report_params: the five parameters
//   report_host:   each result file's host id (-1 when it has none)
//   report_task:   the covered tasks, one row per task of a run (result name
//                  within a result file), from its first sighting to its run
//                  record (accounting, or the final phase when it still ran)
//   report_file:   the covered runs
//   report_acct:   the accounting records of their finished tasks (series
//                  reduced to one row per record), each with the line of its
//                  task's run record: a task's accounting records are
//                  contiguous and end with it
//   report_fin:    the covered tasks with their final values
//   report_run, report_shown: the covered runs with their spans, and the
//                  latest ones, drawn as timelines
std::vector<std::string> preparation() {
  // Used in the first branch of acct_raw's union, which settles the column types for the branches
  // after it. Uploads have no v3, and with a bare NULL there and in the next branches PostgreSQL
  // would settle on text before the check branch brings its numbers.
  const std::string real = "DOUBLE PRECISION";
  return {
      "CREATE TEMP TABLE report_params (host BIGINT, project TEXT, app TEXT, t_from BIGINT, "
      "t_to BIGINT)",
      "INSERT INTO report_params VALUES ($1, $2, $3, $4, $5)",
      R"(CREATE TEMP TABLE report_host AS
  SELECT f.file_id, coalesce((SELECT min(h.hostid) FROM hostid h WHERE h.file_id = f.file_id), -1)
         AS hostid
  FROM result_file f)",
      R"(CREATE TEMP TABLE report_task AS
WITH task AS (
  SELECT file_id, result_name, min(project) AS project, min(app) AS app,
         min(friendly_name) AS friendly_name, min(time) AS first_seen,
         max(CASE WHEN accounted = 1 THEN time END) AS end_time,
         min(final_phase) AS final_phase, max(weight) AS weight, max(run_line) AS run_line,
         max(resources) AS resources
  FROM (SELECT file_id, result_name, project, app, friendly_name, time, 0 AS accounted,
               CAST(NULL AS BIGINT) AS final_phase, CAST(NULL AS BIGINT) AS weight,
               CAST(NULL AS BIGINT) AS run_line, resources FROM resources
        UNION ALL
        SELECT file_id, result_name, project, app, friendly_name, time, 1, final_phase, weight,
               line, resources FROM run) x
  GROUP BY file_id, result_name)
SELECT t.*, h.hostid FROM task t JOIN report_host h ON h.file_id = t.file_id
  CROSS JOIN report_params p
WHERE (p.host IS NULL OR h.hostid = p.host)
  AND (p.project IS NULL OR t.project = p.project)
  AND (p.app IS NULL OR t.app = p.app OR t.friendly_name = p.app)
  AND (p.t_from IS NULL OR coalesce(t.end_time, t.first_seen) >= p.t_from)
  AND (p.t_to IS NULL OR t.first_seen <= p.t_to))",
      "CREATE INDEX report_task_file ON report_task (file_id, run_line)",
      R"(CREATE TEMP TABLE report_file AS
SELECT f.file_id, f.result_name, f.segment_count, f.cut_writes, f.line_count, h.hostid
FROM result_file f JOIN report_host h ON h.file_id = f.file_id CROSS JOIN report_params p
WHERE (p.host IS NULL OR h.hostid = p.host)
  AND ((p.project IS NULL AND p.app IS NULL AND p.t_from IS NULL AND p.t_to IS NULL)
       OR f.file_id IN (SELECT file_id FROM report_task)))",
      "CREATE INDEX report_file_id ON report_file (file_id)",
      R"(CREATE TEMP TABLE report_acct AS
WITH acct_raw AS (
  SELECT file_id, segment, line, time, 'upload' AS kind, CAST(output_bytes AS )" +
          real + R"() AS v1,
         CAST(final_cpu_time AS )" +
          real + R"() AS v2, CAST(NULL AS )" + real + R"() AS v3
  FROM upload WHERE file_id IN (SELECT file_id FROM report_file)
  UNION ALL SELECT file_id, segment, line, time, 'download', input_bytes, final_cpu_time, NULL
  FROM download WHERE file_id IN (SELECT file_id FROM report_file)
  UNION ALL SELECT file_id, segment, line, time, 'duree', final_cpu_time, final_elapsed_time, NULL
  FROM duree WHERE file_id IN (SELECT file_id FROM report_file)
  UNION ALL SELECT file_id, segment, line, min(time), 'conso', max(working_set), count(*), NULL
  FROM conso_sample WHERE file_id IN (SELECT file_id FROM report_file)
  GROUP BY file_id, segment, line
  UNION ALL SELECT file_id, segment, line, min(time), 'check', max(cpu_time), count(*),
         max(checkpoint_cpu_time)
  FROM check_sample WHERE file_id IN (SELECT file_id FROM report_file)
  GROUP BY file_id, segment, line
  UNION ALL SELECT file_id, segment, line, min(time), 'occupation', max(slot_kib), count(*), NULL
  FROM occupation_sample WHERE file_id IN (SELECT file_id FROM report_file)
  GROUP BY file_id, segment, line)
SELECT a.*, (SELECT min(r.line) FROM run r WHERE r.file_id = a.file_id
             AND r.segment = a.segment AND r.line > a.line) AS run_line
FROM acct_raw a)",
      "CREATE INDEX report_acct_task ON report_acct (file_id, run_line)",
      R"(CREATE TEMP TABLE report_fin AS
SELECT t.file_id, t.result_name, t.hostid, t.project, t.app, t.friendly_name, t.first_seen,
       t.end_time, t.final_phase, t.weight, t.run_line,
       max(CASE WHEN a.kind = 'upload' THEN a.v1 END) AS upload_bytes,
       max(CASE WHEN a.kind = 'download' THEN a.v1 END) AS download_bytes,
       coalesce(max(CASE WHEN a.kind = 'duree' THEN a.v1 END),
                max(CASE WHEN a.kind = 'upload' THEN a.v2 END)) AS final_cpu,
       max(CASE WHEN a.kind = 'duree' THEN a.v2 END) AS final_elapsed,
       max(CASE WHEN a.kind = 'conso' THEN a.v1 END) AS peak_working_set,
       max(CASE WHEN a.kind = 'conso' THEN a.v2 END) AS conso_samples,
       max(CASE WHEN a.kind = 'check' THEN a.v2 END) AS check_samples,
       max(CASE WHEN a.kind = 'check' THEN a.v3 END) AS last_checkpoint,
       max(CASE WHEN a.kind = 'occupation' THEN a.v1 END) AS peak_slot_kib,
       max(CASE WHEN a.kind = 'occupation' THEN a.v2 END) AS occupation_samples
FROM report_task t LEFT JOIN report_acct a ON a.file_id = t.file_id AND a.run_line = t.run_line
GROUP BY t.file_id, t.result_name, t.hostid, t.project, t.app, t.friendly_name, t.first_seen,
         t.end_time, t.final_phase, t.weight, t.run_line)",
      R"(CREATE TEMP TABLE report_run AS
SELECT f.file_id, f.result_name, f.hostid, f.segment_count, f.cut_writes,
       (SELECT count(*) FROM cycle c WHERE c.file_id = f.file_id) AS cycles,
       (SELECT count(*) FROM report_task t WHERE t.file_id = f.file_id) AS tasks,
       (SELECT min(t.first_seen) FROM report_task t WHERE t.file_id = f.file_id) AS first_time,
       (SELECT max(coalesce(t.end_time, t.first_seen)) FROM report_task t
        WHERE t.file_id = f.file_id) AS last_time
FROM report_file f)",
      R"(CREATE TEMP TABLE report_shown AS
SELECT * FROM report_run ORDER BY coalesce(last_time, 0) DESC, file_id DESC LIMIT )" +
          std::to_string(kTimelineRuns),
  };
}

// The queries' names for the temporary tables.
const char* const kSelection = R"(WITH params AS (SELECT * FROM report_params),
sel_task AS (SELECT * FROM report_task), sel_file AS (SELECT * FROM report_file),
acct AS (SELECT * FROM report_acct), fin AS (SELECT * FROM report_fin),
shown AS (SELECT * FROM report_shown)
)";

// Project, application and time narrowing of a table with those columns.
std::string narrowed(const std::string& alias) {
  // The query using this must have params in scope as p and define sel_file, through which the
  // host narrowing comes in. Both time bounds are inclusive and apply to the record's own time
  // stamp, unlike the overlap test for tasks. Once a project, application or time is given,
  // sel_file holds only runs with a covered task, so a matching record in a run without such a
  // task is left out too.
  return "(p.project IS NULL OR " + alias + ".project = p.project) AND (p.app IS NULL OR " + alias +
         ".app = p.app OR " + alias + ".friendly_name = p.app) AND (p.t_from IS NULL OR " + alias +
         ".time >= p.t_from) AND (p.t_to IS NULL OR " + alias + ".time <= p.t_to) AND " + alias +
         ".file_id IN (SELECT file_id FROM sel_file)";
}

}  // namespace

// Only the INSERT into report_params names $1 to $5, so the caller must cope with statements that
// lack them; the SQLite reader's bind skips a name it does not find. The tables are created
// without IF NOT EXISTS, so a session can run the list once.
std::vector<std::string> reportPreparation() { return preparation(); }

// The queries take no parameters, since the narrowing already lies in the temporary tables. The
// shared pieces of SQL are put together first and then spliced into the queries that need them.
// The readers fill their tables in the order of this list.
std::vector<ReportQuery> reportQueries(Dialect dialect) {
  // Ends without a comma, so a piece that adds names of its own, such as the clock below, begins
  // with one. In that clock the modulo carries the steps over midnight: from 86390 to 10 it gives
  // (10 - 86390 + 86400) % 86400 = 20 seconds. The first line of a process start has no
  // predecessor and counts 0. A process start whose first time-stamped record has no readable
  // cycle marker before it gets no anchor.
  const std::string with = kSelection;
  // The cycle markers and the restarts carry only the host's clock time of
  // day: within a process start, each one lies the forward difference of
  // clock times after the one before it (elapsed), and the first
  // time-stamped record of the process start, written in the cycle before
  // it, gives the Unix time of that cycle. A process start without such a
  // record is placed within half a day of another one's.
  const std::string timelineClock =
      R"(, clock_read AS (
  SELECT file_id, segment, line, 'cycle' AS kind, cycle AS number, )" +
      clockSeconds(dialect, "log_prefix") + R"( AS tod
  FROM cycle WHERE file_id IN (SELECT file_id FROM shown)
  UNION ALL
  SELECT file_id, segment, line, 'restart', segment, )" +
      clockSeconds(dialect, "log_prefix") + R"(
  FROM method WHERE segment > 1 AND file_id IN (SELECT file_id FROM shown)),
clock AS (
  SELECT s.*, sum(s.step) OVER (PARTITION BY s.file_id, s.segment ORDER BY s.line
                                ROWS UNBOUNDED PRECEDING) AS elapsed
  FROM (SELECT r.*, coalesce((r.tod - lag(r.tod) OVER (PARTITION BY r.file_id, r.segment
                                                       ORDER BY r.line) + 86400) % 86400, 0)
               AS step
        FROM clock_read r WHERE r.tod IS NOT NULL) s),
anchor_cycle AS (
  SELECT r.file_id, r.segment, r.time,
         (SELECT max(c.line) FROM clock c WHERE c.file_id = r.file_id AND c.segment = r.segment
          AND c.kind = 'cycle' AND c.line < r.line) AS line
  FROM resources r
  WHERE r.file_id IN (SELECT file_id FROM shown)
    AND r.line = (SELECT min(r2.line) FROM resources r2 WHERE r2.file_id = r.file_id
                  AND r2.segment = r.segment)),
anchor AS (
  SELECT a.file_id, a.segment, a.time, c.tod, c.elapsed
  FROM anchor_cycle a JOIN clock c ON c.file_id = a.file_id AND c.line = a.line)
)";
  // Picks the latest tasks that have samples of at least one kind, with file and result name as
  // tie-breakers so that the choice is repeatable. A sample is tied to its task through the file
  // and line of its accounting record. The record's v2 is its sample count, stored as a
  // floating-point number; it is cast back to a whole one because the thinning needs integer
  // division and a modulo.
  const std::string seriesRows =
      R"(, picked AS (
  SELECT * FROM fin
  WHERE conso_samples IS NOT NULL OR check_samples IS NOT NULL OR occupation_samples IS NOT NULL
  ORDER BY coalesce(end_time, first_seen) DESC, file_id DESC, result_name LIMIT )" +
      std::to_string(kSeriesTasks) + R"(),
picked_record AS (
  SELECT a.file_id, a.line, a.kind, CAST(a.v2 AS BIGINT) AS n, p.result_name, p.final_elapsed
  FROM acct a JOIN picked p ON p.file_id = a.file_id AND p.run_line = a.run_line
  WHERE a.kind IN ('conso', 'check', 'occupation')),
point AS (
  SELECT r.file_id, r.result_name, r.kind, r.n, r.final_elapsed, s.sample_index,
         CAST(s.working_set AS DOUBLE PRECISION) AS v1, CAST(NULL AS DOUBLE PRECISION) AS v2
  FROM conso_sample s JOIN picked_record r ON r.file_id = s.file_id AND r.line = s.line
  WHERE r.kind = 'conso'
  UNION ALL
  SELECT r.file_id, r.result_name, r.kind, r.n, r.final_elapsed, s.sample_index, s.cpu_time,
         s.checkpoint_cpu_time
  FROM check_sample s JOIN picked_record r ON r.file_id = s.file_id AND r.line = s.line
  WHERE r.kind = 'check'
  UNION ALL
  SELECT r.file_id, r.result_name, r.kind, r.n, r.final_elapsed, s.sample_index, s.slot_kib, NULL
  FROM occupation_sample s JOIN picked_record r ON r.file_id = s.file_id AND r.line = s.line
  WHERE r.kind = 'occupation')
)";
  // Integer division rounded up. With n = 450 the step is 649 / 200 = 3, which keeps the indexes
  // 0, 3, up to 447, and the query adds 449 as the last one: 151 points. A record exists only if
  // it has samples, so n is at least 1 and the modulo never divides by 0.
  const std::string step =
      "((n + " + std::to_string(kSeriesPoints - 1) + ") / " + std::to_string(kSeriesPoints) + ")";
  // One bin width serves all applications, so their histograms line up. It is the smallest listed
  // width of which 20 reach the largest peak: for 700 MiB, 20 * 20 = 400 is too little and 50 * 20
  // = 1000 is enough, so bins are 50 MiB wide. Without any peak the width is NULL, but then there
  // are no rows to put in bins either.
  const std::string peaks = R"(, peaks AS (
  SELECT project, app, friendly_name, peak_working_set / 1048576.0 AS mib FROM fin
  WHERE peak_working_set IS NOT NULL),
nice(w) AS (VALUES (0.01), (0.02), (0.05), (0.1), (0.2), (0.5), (1.0), (2.0), (5.0), (10.0),
  (20.0), (50.0), (100.0), (200.0), (500.0), (1000.0), (2000.0), (5000.0), (10000.0),
  (20000.0), (50000.0), (100000.0)),
bin_width AS (
  SELECT (SELECT min(CAST(n.w AS DOUBLE PRECISION)) FROM nice n
          WHERE n.w * 20 >= (SELECT max(mib) FROM peaks)) AS w)
)";
  // Relies on the query's aliases pk and b. With a width of 50, a peak of 730 MiB gives 14.6 and
  // falls in bin 14, which starts at 700. A peak of exactly 20 widths falls in bin 20, so there
  // can be 21 bins.
  const std::string peakBin = truncated(dialect, "pk.mib / b.w");
  // Bins are tenths: a CPU time of 90 over an elapsed time of 120 gives 7.5, hence bin 7, from 0.7
  // up to 0.8. Work on several processors goes past bin 9. The expression does not guard its
  // division, so a query using it must keep only rows with final_elapsed > 0.
  const std::string efficiencyBin = truncated(dialect, "final_cpu / final_elapsed * 10");
  // NULL for a task whose final phase is not 0 or that has no positive elapsed time, which also
  // avoids a division by 0. The aggregates of app_stats skip NULL, so its finished column counts
  // the tasks that have a ratio, not all tasks of the application.
  const std::string efficiency =
      "CASE WHEN final_phase = 0 AND final_elapsed > 0 THEN "
      "final_cpu / final_elapsed END";
  // Joins to adapters, GPUs or models can repeat a run, hence count(DISTINCT file_id). Host -1
  // means no known host, so the summary counts those runs apart. In timeline_events, an event
  // whose process start has no anchor uses the run's lowest anchored one and takes the nearest
  // time of day: an event at 86390 against an anchor at 10 gives (86380 + 129600) % 86400 - 43200
  // = -20, so 20 seconds before it and not almost a day after. Runs without any anchor show no
  // events.
  return {
      {"summary", with + R"(SELECT (SELECT count(*) FROM sel_file) AS runs,
  (SELECT count(DISTINCT hostid) FROM sel_file WHERE hostid <> -1) AS hosts,
  (SELECT count(*) FROM sel_file WHERE hostid = -1) AS runs_without_host,
  (SELECT count(*) FROM sel_task) AS tasks,
  (SELECT min(first_seen) FROM sel_task) AS first_time,
  (SELECT max(coalesce(end_time, first_seen)) FROM sel_task) AS last_time,
  (SELECT count(*) FROM result_file) AS runs_in_database,
  (SELECT count(*) FROM result_error) AS work_units_in_error)"},
      {"hosts", with + R"(SELECT f.hostid, max(m.processor_model) AS processor_model,
  max(m.client_cpus) AS client_cpus, max(m.host_cpus) AS host_cpus,
  count(DISTINCT f.file_id) AS runs
FROM sel_file f LEFT JOIN p_model m ON m.file_id = f.file_id
GROUP BY f.hostid ORDER BY f.hostid)"},
      {"adapters", with + R"(SELECT f.hostid, e.device_string, count(DISTINCT f.file_id) AS runs
FROM sel_file f JOIN edd e ON e.file_id = f.file_id
GROUP BY f.hostid, e.device_string ORDER BY f.hostid, e.device_string)"},
      {"gpus", with + R"(SELECT f.hostid, g.vendor, g.device_num, g.name,
  max(g.compute_units) AS compute_units, max(g.clock_mhz) AS clock_mhz,
  count(DISTINCT f.file_id) AS runs
FROM sel_file f JOIN gpu g ON g.file_id = f.file_id
GROUP BY f.hostid, g.vendor, g.device_num, g.name ORDER BY f.hostid, g.vendor, g.device_num, g.name)"},
      {"runs",
       with + R"(SELECT file_id, result_name, hostid, segment_count, cut_writes, cycles, tasks,
  first_time, last_time
FROM shown ORDER BY coalesce(last_time, 0) DESC, file_id DESC)"},
      {"timeline_tasks",
       with + R"(SELECT file_id, result_name, project, app, friendly_name, first_seen,
  end_time, final_phase, weight, resources
FROM sel_task WHERE file_id IN (SELECT file_id FROM shown)
ORDER BY file_id, first_seen, result_name)"},
      {"timeline_events", with + timelineClock + R"(SELECT c.file_id, c.kind, c.number,
  CASE WHEN a.segment = c.segment THEN a.time + c.elapsed - a.elapsed
       ELSE a.time + (c.tod - a.tod + 129600) % 86400 - 43200 END AS time
FROM clock c JOIN anchor a ON a.file_id = c.file_id AND a.segment = coalesce(
  (SELECT a2.segment FROM anchor a2 WHERE a2.file_id = c.file_id AND a2.segment = c.segment),
  (SELECT min(a3.segment) FROM anchor a3 WHERE a3.file_id = c.file_id))
ORDER BY c.file_id, c.kind, c.number)"},
      {"tasks", with + R"(SELECT * FROM (
  SELECT file_id, result_name, hostid, project, app, friendly_name, first_seen, end_time,
    final_phase, weight, final_cpu, final_elapsed, )" +
                    efficiency + R"( AS cpu_efficiency,
    upload_bytes, download_bytes, peak_working_set, last_checkpoint, peak_slot_kib,
    conso_samples
  FROM fin) x
ORDER BY coalesce(end_time, first_seen) DESC, file_id DESC, result_name LIMIT )" +
                    std::to_string(kListedTasks)},
      {"series", with + seriesRows + R"(SELECT file_id, result_name, kind AS series, sample_index,
  CASE WHEN final_elapsed > 0 THEN sample_index * final_elapsed / n END AS elapsed, v1, v2
FROM point WHERE sample_index % )" +
                     step + R"( = 0 OR sample_index = n - 1
ORDER BY file_id, result_name, series, sample_index)"},
      {"peak_working_set", with + peaks + "SELECT pk.project, pk.app, pk.friendly_name, " +
                               peakBin + R"( AS bin, b.w AS bin_mib, count(*) AS tasks
FROM peaks pk CROSS JOIN bin_width b
GROUP BY pk.project, pk.app, pk.friendly_name, )" +
                               peakBin +
                               R"(, b.w
ORDER BY bin, pk.project, pk.app, pk.friendly_name)"},
      {"cpu_efficiency", with + "SELECT project, app, friendly_name, " + efficiencyBin +
                             R"( AS bin, count(*) AS tasks
FROM fin WHERE final_phase = 0 AND final_elapsed > 0 AND final_cpu IS NOT NULL
GROUP BY project, app, friendly_name, )" +
                             efficiencyBin +
                             R"(
ORDER BY bin, project, app, friendly_name)"},
      {"app_stats", with + R"(SELECT project, app, friendly_name, count(*) AS tasks,
  count(peak_working_set) AS sampled,
  min(peak_working_set) / 1048576.0 AS peak_min_mib,
  avg(peak_working_set) / 1048576.0 AS peak_avg_mib,
  max(peak_working_set) / 1048576.0 AS peak_max_mib,
  count()" + efficiency +
                        R"() AS finished, min()" + efficiency + R"() AS efficiency_min,
  avg()" + efficiency + R"() AS efficiency_avg, max()" +
                        efficiency + R"() AS efficiency_max
FROM fin GROUP BY project, app, friendly_name ORDER BY project, app, friendly_name)"},
      {"new_work", with + R"(SELECT n.project, n.app, n.friendly_name, n.time / 86400 AS day,
  sum(n.count) AS new_tasks
FROM new_wu n CROSS JOIN params p WHERE )" +
                       narrowed("n") + R"(
GROUP BY n.project, n.app, n.friendly_name, n.time / 86400
ORDER BY day, n.project, n.app, n.friendly_name)"},
      {"app_downloads", with + R"(SELECT d.project, d.app, d.friendly_name,
  max(d.app_bytes) AS max_bytes, min(d.app_bytes) AS min_bytes,
  count(DISTINCT f.hostid) AS hosts, count(DISTINCT d.file_id) AS runs
FROM dl_app d JOIN sel_file f ON f.file_id = d.file_id CROSS JOIN params p WHERE )" +
                            narrowed("d") + R"(
GROUP BY d.project, d.app, d.friendly_name
ORDER BY max_bytes DESC, d.project, d.app, d.friendly_name)"},
  };
}
