// vantrel-records report from a real PostgreSQL server started for these
// tests: the same real result files loaded into PostgreSQL and into SQLite
// give the very same data for the page, however narrowed; and the report's
// failures against a server.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>

#include "postgres_server.h"
#include "records/reading/exit_codes.h"
#include "records/report/report_json.h"
#include "records/report/report_queries.h"
#include "records/report/report_source.h"
#include "records_test_support.h"
#include "synthetic_result.h"

namespace {

class PostgresReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startError_ = startPostgres(server_); }
  static void TearDownTestSuite() { stopPostgres(server_); }

  void SetUp() override {
    ASSERT_EQ(startError_, "");
    PGconn* conn = PQconnectdb(server_.url.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    for (const char* sql : {"SET client_min_messages = warning", "DROP SCHEMA public CASCADE",
                            "CREATE SCHEMA public"}) {
      PGresult* result = PQexec(conn, sql);
      EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << sql << PQerrorMessage(conn);
      PQclear(result);
    }
    PQfinish(conn);
  }

  // The three real result files, loaded into both databases.
  void loadRealRuns(const std::string& sqlite) {
    for (auto [name, file] : {std::pair{"sandbox_8", "sandbox-8-cycles.txt"},
                              {"restarted", "sandbox-restarted.txt"},
                              {"odd", "real-client-odd-names.txt"}}) {
      for (const std::string& db : {server_.url, sqlite}) {
        ToolResult load = runTool({"load", db, name, sourceData(file)});
        ASSERT_EQ(load.status, 0) << load.standardError;
      }
    }
  }

  static PostgresServer server_;
  static std::string startError_;
};
PostgresServer PostgresReport::server_;
std::string PostgresReport::startError_;

TEST_F(PostgresReport, SameDataAsSqliteHoweverNarrowed) {
  ScratchDir scratch;
  std::string sqlite = scratch.file("records.sqlite");
  loadRealRuns(sqlite);
  const ReportParameters cases[] = {
      {},
      {"4242", "", "", "", ""},
      {"", "Proj 'single' \"double\" [0] (p) é中", "", "", ""},
      {"", "", "Worker", "", ""},
      {"", "", "", "1797418300", "1797418310"},
      {"1", "", "", "", "1797418300"},
  };
  for (const ReportParameters& parameters : cases) {
    std::vector<ReportTable> fromPostgres, fromSqlite;
    ASSERT_EQ(readReportTables(server_.url, parameters, fromPostgres), kExitOk);
    ASSERT_EQ(readReportTables(sqlite, parameters, fromSqlite), kExitOk);
    std::string postgresJson = tablesJson(fromPostgres);
    EXPECT_EQ(postgresJson, tablesJson(fromSqlite))
        << parameters.host << "|" << parameters.project << "|" << parameters.app << "|"
        << parameters.from << "|" << parameters.to;
    bool whole = parameters.host.empty() && parameters.project.empty() && parameters.app.empty() &&
                 parameters.from.empty() && parameters.to.empty();
    if (whole) {
      EXPECT_NE(postgresJson.find("\"rows\":[[3,2,0,7,"), std::string::npos)
          << postgresJson.substr(0, 300);
    }
  }
}

// Values at the edges (times past a date's range, ratios past any bin,
// counts whose sum passes 2^63) used to fail the PostgreSQL report as a
// whole ("bigint out of range"): both databases give the same page data.
TEST_F(PostgresReport, ValuesNoChartCanShowGiveTheSameDataAsSqlite) {
  ScratchDir scratch;
  std::string sqlite = scratch.file("records.sqlite");
  std::string file = scratch.file("hostile.txt");
  writeFile(file, hostileReportFile(400));
  for (const std::string& db : {server_.url, sqlite}) {
    ToolResult load = runTool({"load", db, "hostile", file});
    ASSERT_EQ(load.status, 0) << load.standardError;
  }
  std::vector<ReportTable> fromPostgres, fromSqlite;
  ASSERT_EQ(readReportTables(server_.url, {}, fromPostgres), kExitOk);
  ASSERT_EQ(readReportTables(sqlite, {}, fromSqlite), kExitOk);
  std::string json = tablesJson(fromPostgres);
  EXPECT_EQ(json, tablesJson(fromSqlite));
  EXPECT_NE(json.find("\"new_tasks\"],\"rows\":[[\"P\",\"app\",\"App\",20803,1.844674407e+19]"),
            std::string::npos)
      << json.substr(json.find("\"new_work\""), 200);
}

// The rows every node of a plan (EXPLAIN ANALYZE, JSON) produced or read and
// dropped, over all its loops: the work of a statement, whatever the time.
long long rowsWorked(const std::string& plan) {
  long long total = 0;
  long long rows = 0;
  long long loops = 0;
  auto valueAfter = [&](size_t at) { return std::atoll(plan.c_str() + plan.find(':', at) + 1); };
  for (size_t at = plan.find('"'); at != std::string::npos; at = plan.find('"', at + 1)) {
    if (plan.compare(at, 14, "\"Actual Rows\":") == 0) rows = valueAfter(at);
    if (plan.compare(at, 15, "\"Actual Loops\":") == 0) {
      loops = valueAfter(at);
      total += rows * loops;
    }
    // Per loop, as the rows are.
    if (plan.compare(at, 17, "\"Rows Removed by ") == 0) total += valueAfter(at) * loops;
  }
  return total;
}

// The rows worked by the report's preparation and queries over what is in
// the database now, in one transaction rolled back.
long long reportWork(PGconn* conn) {
  long long total = 0;
  std::vector<std::string> statements = reportPreparation(Dialect::kPostgres);
  for (const ReportQuery& query : reportQueries(Dialect::kPostgres)) {
    statements.push_back(query.sql);
  }
  PQclear(PQexec(conn, "BEGIN"));
  for (const std::string& sql : statements) {
    bool explained = sql.rfind("SELECT", 0) == 0 || sql.rfind("WITH", 0) == 0 ||
                     sql.rfind("INSERT", 0) == 0 || sql.rfind("DELETE", 0) == 0 ||
                     (sql.rfind("CREATE TEMP TABLE", 0) == 0 && sql.find(" AS") < sql.find('('));
    std::vector<const char*> none(sql.find("$1") != std::string::npos ? 5 : 0, nullptr);
    PGresult* result =
        PQexecParams(conn, ((explained ? "EXPLAIN (ANALYZE, FORMAT JSON) " : "") + sql).c_str(),
                     static_cast<int>(none.size()), nullptr, none.data(), nullptr, nullptr, 0);
    ExecStatusType status = PQresultStatus(result);
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << PQerrorMessage(conn) << sql;
    if (explained && status == PGRES_TUPLES_OK) total += rowsWorked(PQgetvalue(result, 0, 0));
    PQclear(result);
  }
  PQclear(PQexec(conn, "ROLLBACK"));
  return total;
}

// PostgreSQL gathers no statistics on temporary tables by itself: a table of
// the report's left without them (the parameters' row: a narrowing taken to
// keep a few rows of thousands) turned a join into a scan per row, work that
// grows with the square of the files; counted at N and 2N files of many
// hosts.
TEST_F(PostgresReport, WorkGrowsLinearlyWithFiles) {
  ScratchDir scratch;
  std::vector<long long> work;
  std::string list;
  int made = 0;
  PGconn* conn = PQconnectdb(server_.url.c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  for (int files : {100, 200}) {
    for (; made < files; ++made) {
      SyntheticPlan plan;
      plan.cycles = 12;
      plan.samples = 10;
      plan.hostId = 100000 + made % 20;
      plan.start = 1700000000 + 10800LL * (made / 20);
      std::string path = scratch.file("f" + std::to_string(made) + ".txt");
      writeFile(path, syntheticResultFile(plan));
      list += "r" + std::to_string(made) + " " + path + "\n";
    }
    writeFile(scratch.file("list"), list);
    ToolResult load = runTool({"load", server_.url, "--batch", scratch.file("list")});
    ASSERT_EQ(load.status, 0) << load.standardError;
    work.push_back(reportWork(conn));
  }
  PQfinish(conn);
  EXPECT_LT(static_cast<double>(work[1]) / static_cast<double>(work[0]), 2.6)
      << work[0] << " then " << work[1];
}

TEST_F(PostgresReport, ThePageFromAUrlAndItsFailures) {
  ScratchDir scratch;
  std::string out = scratch.file("report.html");
  // No schema yet: refused, nothing written.
  ToolResult empty = runTool({"report", server_.url, out});
  EXPECT_EQ(empty.status, kExitDatabase);
  EXPECT_NE(empty.standardError.find("not a database of vantrel-records"), std::string::npos)
      << empty.standardError;
  EXPECT_FALSE(std::filesystem::exists(out));

  loadRealRuns(scratch.file("records.sqlite"));
  ToolResult report = runTool({"report", server_.url, out, "--host", "4242"});
  ASSERT_EQ(report.status, 0) << report.standardError;
  std::string page = readFile(out);
  EXPECT_NE(page.find("busy_wu_0"), std::string::npos);
  EXPECT_EQ(page.find("1'='1"), std::string::npos) << "--host 4242 leaves host 1 out";

  // A role that may only read the tables is enough, and the report leaves
  // nothing behind in the database.
  PGconn* conn = PQconnectdb(server_.url.c_str());
  for (const char* sql : {"CREATE ROLE reader LOGIN", "GRANT USAGE ON SCHEMA public TO reader",
                          "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader"}) {
    PGresult* result = PQexec(conn, sql);
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << sql << PQerrorMessage(conn);
    PQclear(result);
  }
  auto tableCount = [&] {
    PGresult* result = PQexec(conn,
                              "SELECT count(*) FROM pg_class WHERE relkind IN ('r', 'v')"
                              " AND relnamespace = 'public'::regnamespace");
    std::string count = PQresultStatus(result) == PGRES_TUPLES_OK ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    return count;
  };
  std::string tablesBefore = tableCount();
  std::string reader = "postgresql:///records?host=" + server_.directory + "&user=reader";
  ToolResult asReader = runTool({"report", reader, out, "--host", "4242"});
  EXPECT_EQ(asReader.status, 0) << asReader.standardError;
  std::string again = readFile(out);
  EXPECT_EQ(again.substr(again.find("id=\"report-data\"")),
            page.substr(page.find("id=\"report-data\"")))
      << "the same data as the owner's";
  page = again;
  EXPECT_EQ(tableCount(), tablesBefore);
  PQfinish(conn);

  // A server that is not there: transient, and the page is kept whole.
  std::string gone = "postgresql:///records?host=" + scratch.path() + "&user=records";
  ToolResult unreachable = runTool({"report", gone, out});
  EXPECT_EQ(unreachable.status, kExitTransient);
  EXPECT_NE(unreachable.standardError.find("cannot connect"), std::string::npos);
  EXPECT_EQ(readFile(out), page);
}

}  // namespace
