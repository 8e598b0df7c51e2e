// vantrel-records report without a browser: its command line, its failures
// (nothing written, an earlier page kept whole), and the data its queries
// prepare from real result files in SQLite, narrowed in every way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "records/reading/exit_codes.h"
#include "records/report/report_json.h"
#include "records/report/report_options.h"
#include "records/report/report_queries.h"
#include "records/report/report_source.h"
#include "records_test_support.h"

namespace {

// A database holding the three real result files.
struct RealRuns {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  RealRuns() {
    for (auto [name, file] : {std::pair{"sandbox_8", "sandbox-8-cycles.txt"},
                              {"restarted", "sandbox-restarted.txt"},
                              {"odd", "real-client-odd-names.txt"}}) {
      ToolResult load = runTool({"load", db, name, sourceData(file)});
      EXPECT_EQ(load.status, 0) << load.standardError;
    }
  }
};

const ReportTable& table(const std::vector<ReportTable>& tables, const std::string& name) {
  auto found = std::find_if(tables.begin(), tables.end(),
                            [&](const ReportTable& t) { return t.name == name; });
  if (found == tables.end()) throw std::runtime_error("no table " + name);
  return *found;
}

// The values of one column, as text (numbers as the page gets them).
std::vector<std::string> column(const ReportTable& t, const std::string& name) {
  size_t index = std::find(t.columns.begin(), t.columns.end(), name) - t.columns.begin();
  std::vector<std::string> values;
  for (const auto& row : t.rows) {
    const ReportCell& cell = row.at(index);
    values.push_back(cell.kind == ReportCell::kText   ? cell.text
                     : cell.kind == ReportCell::kNull ? "null"
                                                      : jsonNumber(cell.number));
  }
  return values;
}

std::set<std::string> asSet(const std::vector<std::string>& values) {
  return {values.begin(), values.end()};
}

TEST(ReportCommand, WrongCommandLinesAreRefused) {
  RealRuns runs;
  std::string out = runs.scratch.file("report.html");
  const std::vector<std::vector<std::string>> cases = {
      {"report"},
      {"report", runs.db},
      {"report", runs.db, out, "extra"},
      {"report", runs.db, out, "--colour", "red"},
      {"report", runs.db, out, "--host"},
      {"report", runs.db, out, "--host", "abc"},
      {"report", runs.db, out, "--host", "1", "--host", "2"},
      {"report", runs.db, out, "--from", "yesterday"},
      {"report", runs.db, out, "--to", "2026-02-30"},
      {"report", runs.db, out, "--from", "2026-12-16T25:00Z"},
      {"report", runs.db, out, "--from", "2026-12-17", "--to", "2026-12-16"},
      {"report", runs.db, out, "--project="},
  };
  for (const auto& args : cases) {
    ToolResult result = runTool(args);
    EXPECT_EQ(result.status, kExitUsage) << args.back();
    EXPECT_NE(result.standardError.find("usage:"), std::string::npos) << args.back();
    EXPECT_FALSE(std::filesystem::exists(out)) << args.back();
  }
}

TEST(ReportCommand, TimesAreReadAsUtc) {
  struct Case {
    const char* text;
    bool endOfDay;
    bool ok;
    int64_t seconds;
  };
  const Case cases[] = {
      {"1797418266", false, true, 1797418266},
      {"2026-12-16", false, true, 1797379200},
      {"2026-12-16", true, true, 1797379200 + 86399},
      {"2026-12-16T10:51:06Z", false, true, 1797418266},
      {"2026-12-16T10:51:06", false, true, 1797418266},
      {"2026-12-16 10:51", false, true, 1797418260},
      {"1970-01-01", false, true, 0},
      {"2024-02-29", false, true, 1709164800},
      {"2023-02-29", false, false, 0},
      {"2026-13-01", false, false, 0},
      {"2026-12-16T10:51:06+01", false, false, 0},
      {"-5", false, false, 0},
      {"", false, false, 0},
  };
  for (const Case& c : cases) {
    int64_t seconds = -1;
    EXPECT_EQ(parseReportTime(c.text, c.endOfDay, seconds), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

TEST(ReportCommand, FailuresWriteNothingAndKeepAnEarlierPage) {
  RealRuns runs;
  std::string out = runs.scratch.file("report.html");
  ASSERT_EQ(runTool({"report", runs.db, out}).status, 0);
  const std::string earlier = readFile(out);
  std::string notRecords = runs.scratch.file("not-records.sqlite");
  writeFile(notRecords, "");  // an empty file is an empty SQLite database
  std::string text = runs.scratch.file("text.txt");
  writeFile(text, "not a database at all, longer than a SQLite header would be\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"report", runs.scratch.file("missing.sqlite"), out}, kExitTransient, "no such database"},
      {{"report", notRecords, out}, kExitDatabase, "not a database of vantrel-records"},
      {{"report", text, out}, kExitDatabase, "not a database"},
      {{"report", runs.db, runs.scratch.file("no-such-dir/report.html")},
       kExitTransient,
       "cannot write"},
      {{"report", runs.db, runs.scratch.path()}, kExitTransient, "cannot write"},
  };
  for (const Case& c : cases) {
    ToolResult result = runTool(c.args);
    EXPECT_EQ(result.status, c.status) << c.args[1];
    EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
    EXPECT_EQ(readFile(out), earlier);
  }
  // The database was only read: the missing one was not created.
  EXPECT_FALSE(std::filesystem::exists(runs.scratch.file("missing.sqlite")));
  for (const auto& entry : std::filesystem::directory_iterator(runs.scratch.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
        << entry.path() << " left behind";
  }
}

TEST(ReportCommand, PageIsWholeAndHoldsEverythingItNeeds) {
  RealRuns runs;
  std::string out = runs.scratch.file("report.html");
  ToolResult result = runTool({"report", runs.db, out});
  ASSERT_EQ(result.status, 0) << result.standardError;
  std::string page = readFile(out);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  EXPECT_NE(page.find("Chart.js v4"), std::string::npos) << "the library is inlined";
  // Nothing is fetched: no external script, style or source map (the
  // browser test watches the page's requests).
  for (const char* outside : {"<script src", "<link", "sourceMappingURL", "url("}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  // The odd names (quotes, brackets, "</script>"-like text) stay inside
  // their JSON: the page has exactly its four script elements.
  size_t scripts = 0;
  for (size_t at = page.find("</script>"); at != std::string::npos;
       at = page.find("</script>", at + 1)) {
    ++scripts;
  }
  EXPECT_EQ(scripts, 4u);
  EXPECT_NE(page.find(R"(wu'q\"[0]|x') or ('1'='1é_0)"), std::string::npos);
}

TEST(ReportData, RunsTasksAndSeriesOfRealFiles) {
  RealRuns runs;
  std::vector<ReportTable> tables;
  ASSERT_EQ(readReportTables(runs.db, {}, tables), kExitOk);
  EXPECT_EQ(column(table(tables, "summary"), "runs"), std::vector<std::string>{"3"});
  EXPECT_EQ(column(table(tables, "summary"), "hosts"), std::vector<std::string>{"2"});
  EXPECT_EQ(column(table(tables, "runs"), "result_name"),
            (std::vector<std::string>{"odd", "restarted", "sandbox_8"}));
  EXPECT_EQ(column(table(tables, "runs"), "cycles"), (std::vector<std::string>{"2", "6", "8"}));
  // Cycle times come from the log prefixes, placed by the records' own times.
  const ReportTable& events = table(tables, "timeline_events");
  std::vector<std::string> restarts;
  for (const auto& row : events.rows) {
    if (row[1].text == "restart") restarts.push_back(jsonNumber(row[3].number));
  }
  EXPECT_EQ(restarts, std::vector<std::string>{"1797418522"});
  EXPECT_EQ(events.rows.size(), 8u + 6u + 2u + 1u);
  // half_wu_0: seen at cycle 1, accounted after cycle 4, its final values.
  const ReportTable& tasks = table(tables, "tasks");
  auto names = column(tasks, "result_name");
  size_t half = std::find(names.begin(), names.end(), "half_wu_0") - names.begin();
  ASSERT_LT(half, names.size());
  EXPECT_EQ(column(tasks, "first_seen")[half], "1797418266");
  EXPECT_EQ(column(tasks, "end_time")[half], "1797418288");
  EXPECT_EQ(column(tasks, "final_cpu")[half], "5.922172");
  EXPECT_EQ(column(tasks, "final_elapsed")[half], "15.158202");
  EXPECT_EQ(column(tasks, "upload_bytes")[half], "12000");
  EXPECT_EQ(column(tasks, "download_bytes")[half], "3000");
  EXPECT_EQ(column(tasks, "peak_working_set")[half], "14645248");
  EXPECT_EQ(column(tasks, "peak_slot_kib")[half], "5.97559");
  // The series of full_wu_0, each with its own record's samples only.
  const ReportTable& series = table(tables, "series");
  std::vector<std::string> cpu;
  for (size_t i = 0; i < series.rows.size(); ++i) {
    if (series.rows[i][1].text == "full_wu_0" && series.rows[i][2].text == "check") {
      cpu.push_back(jsonNumber(series.rows[i][5].number));
    }
  }
  EXPECT_EQ(cpu, (std::vector<std::string>{"0", "2", "5", "9", "12"}));
  EXPECT_EQ(column(table(tables, "new_work"), "new_tasks"), std::vector<std::string>{"1"});
  EXPECT_EQ(table(tables, "app_downloads").rows.size(), 4u);
}

TEST(ReportData, NarrowingByHostProjectApplicationAndTime) {
  RealRuns runs;
  struct Case {
    ReportParameters parameters;
    std::set<std::string> runs;
    std::set<std::string> tasks;
  };
  const std::set<std::string> all = {"full_wu_0",    "half_wu_0", "new_wu_0",
                                     "vantrel_wu_0", "busy_wu_0", "wu'q\"[0]|x') or ('1'='1é_0"};
  const Case cases[] = {
      {{}, {"sandbox_8", "restarted", "odd"}, all},
      {{"4242", "", "", "", ""},
       {"sandbox_8", "restarted"},
       {"full_wu_0", "half_wu_0", "new_wu_0", "vantrel_wu_0", "busy_wu_0"}},
      {{"1", "", "", "", ""}, {"odd"}, {"wu'q\"[0]|x') or ('1'='1é_0"}},
      {{"99", "", "", "", ""}, {}, {}},
      {{"", "Proj 'single' \"double\" [0] (p) é中", "", "", ""},
       {"odd"},
       {"wu'q\"[0]|x') or ('1'='1é_0"}},
      {{"", "", "halfworker", "", ""}, {"sandbox_8"}, {"half_wu_0"}},
      {{"", "", "Worker", "", ""},
       {"sandbox_8", "restarted"},
       {"full_wu_0", "new_wu_0", "busy_wu_0"}},
      // The restarted run lies between 10:55:08 and 10:55:28.
      {{"", "", "", "1797418500", "1797418600"}, {"restarted"}, {"busy_wu_0", "vantrel_wu_0"}},
      // A task counts when its life overlaps the range: full_wu_0 ends at
      // 1797418302, new_wu_0 runs on to the end.
      {{"", "", "", "1797418300", "1797418310"},
       {"sandbox_8"},
       {"full_wu_0", "new_wu_0", "vantrel_wu_0"}},
  };
  for (const Case& c : cases) {
    std::vector<ReportTable> tables;
    ASSERT_EQ(readReportTables(runs.db, c.parameters, tables), kExitOk);
    std::string label = c.parameters.host + "|" + c.parameters.project + "|" + c.parameters.app +
                        "|" + c.parameters.from + "|" + c.parameters.to;
    EXPECT_EQ(asSet(column(table(tables, "runs"), "result_name")), c.runs) << label;
    std::vector<std::string> tasks = column(table(tables, "tasks"), "result_name");
    std::vector<std::string> bars = column(table(tables, "timeline_tasks"), "result_name");
    // The odd run holds its only task under the same name as no other.
    EXPECT_EQ(asSet(tasks), c.tasks) << label;
    EXPECT_EQ(asSet(bars), c.tasks) << label;
    EXPECT_EQ(column(table(tables, "summary"), "runs_in_database"), std::vector<std::string>{"3"});
  }
}

TEST(ReportData, CyclesOfALongRunFollowTheHostClockPastMidnight) {
  // Cycle markers carry only the host's clock time: a run that passes
  // midnight and goes on for more than half a day is placed cycle after
  // cycle from the record times of its first cycle.
  ScratchDir scratch;
  std::string file = scratch.file("long.txt");
  writeFile(file,
            "23:59:58 (100): method 3;2098\n"
            "Longueur_wu;180\n"
            "Credit_cycle;7.000000;3\n"
            "23:59:58 (100): cycle1\n"
            "hostid;7\n"
            "p_model;cpu;1;1\n"
            "1797465598;resources;a_wu_0;cpu;P;app|App;x86_64-pc-linux-gnu;;1 CPUs\n"
            "00:00:03 (100): cycle2\n"
            "13:00:03 (100): cycle3\n"
            "1797512403;run;a_wu_0;cpu;P;app|App;x86_64-pc-linux-gnu;;3;1 CPUs\n");
  std::string db = scratch.file("records.sqlite");
  ToolResult load = runTool({"load", db, "long", file});
  ASSERT_EQ(load.status, 0) << load.standardError;
  std::vector<ReportTable> tables;
  ASSERT_EQ(readReportTables(db, {}, tables), kExitOk);
  EXPECT_EQ(column(table(tables, "timeline_events"), "time"),
            (std::vector<std::string>{"1797465598", "1797465603", "1797512403"}));
}

}  // namespace

namespace {

std::string cellText(const ReportCell& cell) {
  return cell.kind == ReportCell::kText   ? cell.text
         : cell.kind == ReportCell::kNull ? "null"
                                          : jsonNumber(cell.number);
}

// What the page leaves out, by the start of its description.
std::map<std::string, std::string> leftOut(const std::vector<ReportTable>& tables) {
  std::map<std::string, std::string> counts;
  for (const auto& row : table(tables, "left_out").rows) {
    counts[row[0].text.substr(0, row[0].text.find(' ', row[0].text.find(' ') + 1))] =
        cellText(row[1]);
  }
  return counts;
}

}  // namespace

// Values that used to blank the page, hang the browser or fail the report
// (times past a date's range, a CPU ratio of a million bins, a sum past
// 2^63, a run of more tasks than a chart holds): the report succeeds, leaves
// them out or caps them, and counts what it left out.
TEST(ReportData, ValuesNoChartCanShowAreLeftOutAndCounted) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  std::string file = scratch.file("hostile.txt");
  writeFile(file, hostileReportFile(400));
  ASSERT_EQ(runTool({"check", file}).status, 0);
  ASSERT_EQ(runTool({"load", db, "hostile", file}).status, 0);
  std::vector<ReportTable> tables;
  ASSERT_EQ(readReportTables(db, {}, tables), kExitOk);
  std::map<std::string, std::string> left = leftOut(tables);
  EXPECT_EQ(left["tasks with"], "1") << "the far-future task";
  EXPECT_EQ(left["finished tasks"], "2") << "CPU per elapsed 1e6 and 1e20";
  EXPECT_EQ(left["tasks whose"], "1") << "peak working set 2^63 - 1";
  EXPECT_EQ(left["task bars"], "100") << "400 tasks, 300 drawn";
  EXPECT_EQ(column(table(tables, "timeline_tasks"), "result_name").size(), 300u);
  for (const std::string& bin : column(table(tables, "cpu_efficiency"), "bin")) {
    EXPECT_LE(std::stod(bin), 40);
  }
  EXPECT_EQ(column(table(tables, "cpu_efficiency"), "tasks"), std::vector<std::string>{"398"});
  for (const std::string& bin : column(table(tables, "peak_working_set"), "bin")) {
    EXPECT_LE(std::stod(bin), 20);
  }
  EXPECT_EQ(column(table(tables, "new_work"), "new_tasks"),
            std::vector<std::string>{jsonNumber(2 * 9223372036854775807.0)});
  for (const std::string& time : column(table(tables, "timeline_tasks"), "first_seen")) {
    EXPECT_LT(std::stod(time), 253402300800.0);
  }
}

// Report work, counted in SQLite's virtual machine steps (not in time),
// grows linearly: twice the tasks in one run, or twice the restarts, take
// about twice the steps (quadratic queries took four times).
TEST(ReportData, WorkGrowsLinearlyWithTasksAndRestarts) {
  auto restarts = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      char clock[16];
      std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", (i / 3600) % 24, (i / 60) % 60, i % 60);
      std::string t = std::to_string(1797418000 + i);
      std::string name = "r" + std::to_string(i);
      text += std::string(clock) + " (1): method 3;2098\nLongueur_wu;40\nCredit_cycle;7.0;8\n" +
              clock + " (1): cycle1\n" + t + ";resources;" + name +
              ";cpu;P;app|App;x86_64-pc-linux-gnu;;1 CPUs\n" + t + ";run;" + name +
              ";cpu;P;app|App;x86_64-pc-linux-gnu;;3;1 CPUs\n";
    }
    return text;
  };
  struct Shape {
    const char* name;
    std::function<std::string(int)> make;
  };
  const Shape shapes[] = {{"tasks", hostileReportFile}, {"restarts", restarts}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::vector<long long> steps;
    for (int size : {1000, 2000}) {
      ScratchDir scratch;
      std::string db = scratch.file("records.sqlite");
      writeFile(scratch.file("f.txt"), shape.make(size));
      ToolResult load = runTool({"load", db, "r", scratch.file("f.txt")});
      ASSERT_EQ(load.status, 0) << load.standardError;
      sqlite3* handle = nullptr;
      ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
      long long total = 0;
      std::vector<std::string> statements = reportPreparation(Dialect::kSqlite);
      for (const ReportQuery& query : reportQueries(Dialect::kSqlite)) {
        statements.push_back(query.sql);
      }
      for (const std::string& sql : statements) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(handle) << sql;
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        EXPECT_EQ(step, SQLITE_DONE) << sqlite3_errmsg(handle);
        total += sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 0);
        sqlite3_finalize(statement);
      }
      sqlite3_close(handle);
      steps.push_back(total);
    }
    EXPECT_LT(static_cast<double>(steps[1]) / static_cast<double>(steps[0]), 2.6)
        << steps[0] << " then " << steps[1];
  }
}
