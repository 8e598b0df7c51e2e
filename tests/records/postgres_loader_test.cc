// vantrel-records load into a real PostgreSQL server started for these
// tests: row counts against the files, reloads, bad input, a loader killed
// inside its transaction, loaders running at once.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include "postgres_server.h"
#include "records/record_types.h"
#include "records/schema.h"
#include "records_test_support.h"

namespace {

class Postgres : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startError_ = startPostgres(server_); }
  static void TearDownTestSuite() { stopPostgres(server_); }

  void SetUp() override {
    ASSERT_EQ(startError_, "");
    conn_ = PQconnectdb(server_.url.c_str());
    ASSERT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);
    ASSERT_TRUE(exec("SET client_min_messages = warning"));
    ASSERT_TRUE(exec("DROP SCHEMA public CASCADE"));
    ASSERT_TRUE(exec("CREATE SCHEMA public"));
  }
  void TearDown() override { PQfinish(conn_); }

  bool exec(const std::string& sql) {
    PGresult* result = PQexec(conn_, sql.c_str());
    bool ok =
        PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(conn_);
    PQclear(result);
    return ok;
  }

  std::string text(const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    std::string value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
      value = PQgetvalue(result, 0, 0);
    } else {
      ADD_FAILURE() << sql << ": " << PQerrorMessage(conn_);
    }
    PQclear(result);
    return value;
  }
  long number(const std::string& sql, const std::vector<std::string>& params = {}) {
    return std::stol(text(sql, params));
  }

  // Every table's rows of result (all results when empty); "lines" sums the
  // files' line counts.
  std::map<std::string, long> rowsIn(const std::string& result = "") {
    std::map<std::string, long> rows;
    std::string files = result.empty() ? "SELECT file_id FROM result_file"
                                       : "SELECT file_id FROM result_file WHERE result_name = $1";
    std::vector<std::string> params;
    if (!result.empty()) params.push_back(result);
    for (const RecordLayout& layout : recordLayouts()) {
      long count = number(
          std::string("SELECT count(*) FROM ") + layout.table + " WHERE file_id IN (" + files + ")",
          params);
      if (count > 0) rows[layout.table] = count;
    }
    long lines = number(
        "SELECT coalesce(sum(line_count), 0) FROM result_file WHERE file_id IN (" + files + ")",
        params);
    if (lines > 0) rows["lines"] = lines;
    return rows;
  }

  static PostgresServer server_;
  static std::string startError_;
  PGconn* conn_ = nullptr;
};

PostgresServer Postgres::server_;
std::string Postgres::startError_;

std::map<std::string, long> times(std::map<std::string, long> rows, int factor) {
  for (auto& entry : rows) entry.second *= factor;
  return rows;
}

TEST_F(Postgres, EveryLineOfRealFilesBecomesItsRows) {
  for (const char* name :
       {"sandbox-8-cycles.txt", "sandbox-restarted.txt", "real-client-odd-names.txt"}) {
    SCOPED_TRACE(name);
    std::string path = sourceData(name);
    ToolResult load = runTool({"load", server_.url, name, path});
    ASSERT_EQ(load.status, 0) << load.standardError;
    EXPECT_EQ(rowsIn(name), expectedRows(readText(path)));
  }
  EXPECT_EQ(number("SELECT version FROM schema_version"), kSchemaVersion);
  EXPECT_EQ(number("SELECT count(DISTINCT segment) FROM cycle JOIN result_file USING (file_id)"
                   " WHERE result_name = $1",
                   {"sandbox-restarted.txt"}),
            2);
  // Names arrive unchanged, quotes, brackets and "|" included.
  EXPECT_EQ(number("SELECT count(*) FROM duree WHERE work_unit = $1 AND project = $2",
                   {"wu'q\"[0]|x') or ('1'='1\xc3\xa9",
                    "Proj 'single' \"double\" [0] (p) \xc3\xa9\xe4\xb8\xad"}),
            1);
  // Typed columns: numbers are numbers.
  EXPECT_EQ(number("SELECT max(working_set) FROM conso_sample"), 34560000);
  EXPECT_EQ(text("SELECT sum(output_bytes)::text FROM upload JOIN result_file USING (file_id)"
                 " WHERE result_name = $1",
                 {"sandbox-8-cycles.txt"}),
            "62000");
}

TEST_F(Postgres, ReloadReplacesAndNamesArriveAsUtf8) {
  ScratchDir scratch;
  std::string path = sourceData("sandbox-8-cycles.txt");
  std::map<std::string, long> once = expectedRows(readText(path));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(runTool({"load", server_.url, "r1", path}).status, 0);
  EXPECT_EQ(rowsIn(), once);
  // A processor model in a Windows code page (0xAE is "®" in Latin-1), a
  // name with the characters COPY escapes.
  std::string text = readText(path);
  std::string odd = scratch.file("odd.txt");
  std::string model = "AMD EPYC [Family 26 Model 2 Stepping 1]";
  for (size_t at; (at = text.find(model)) != std::string::npos;) {
    text.replace(at, model.size(), "Intel\xae Core\\N\t\\t");
  }
  writeText(odd, text);
  ToolResult load = runTool({"load", server_.url, "r2", odd});
  ASSERT_EQ(load.status, 0) << load.standardError;
  EXPECT_EQ(rowsIn(), times(once, 2));
  EXPECT_EQ(this->text("SELECT processor_model FROM p_model JOIN result_file USING (file_id)"
                       " WHERE result_name = $1",
                       {"r2"}),
            "Intel\xc2\xae Core\\N\t\\t");
}

TEST_F(Postgres, BadInputIsRejectedWithItsLineAndLoadsNothing) {
  ScratchDir scratch;
  std::string good = sourceData("sandbox-8-cycles.txt");
  ASSERT_EQ(runTool({"load", server_.url, "kept", good}).status, 0);
  std::string malformed = scratch.file("malformed.txt");
  writeText(malformed, readText(good) + "1797418317;New_wu;Sandbox Project;worker|Worker;one\n");
  std::string garbage = scratch.file("garbage.bin");
  writeText(garbage, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  for (const std::string& bad : {malformed, garbage}) {
    for (const char* result : {"bad", "kept"}) {
      ToolResult load = runTool({"load", server_.url, result, good, bad});
      EXPECT_EQ(load.status, 1);
      EXPECT_NE(load.standardError.find(bad + ":"), std::string::npos) << load.standardError;
    }
  }
  EXPECT_NE(
      runTool({"load", server_.url, "bad", malformed}).standardError.find(malformed + ":46: "),
      std::string::npos);
  EXPECT_EQ(rowsIn(), expectedRows(readText(good)));
}

TEST_F(Postgres, LoaderKilledInsideItsTransactionLeavesNothing) {
  std::string good = sourceData("sandbox-8-cycles.txt");
  ASSERT_EQ(runTool({"load", server_.url, "kept", good}).status, 0);
  ScratchDir scratch;
  // The loader records its files last; holding result_file stops it there,
  // after its rows went in. (Another connection: the activity this one sees
  // stays as it was at the start of its own transaction.)
  PGconn* holder = PQconnectdb(server_.url.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  PQclear(PQexec(holder, "BEGIN"));
  PGresult* locked = PQexec(holder, "LOCK TABLE result_file IN SHARE MODE");
  ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(holder);
  PQclear(locked);
  for (const char* result : {"killed", "kept"}) {
    SCOPED_TRACE(result);
    std::string url = server_.url + "&application_name=killed_loader";
    int pid = startTool({"load", url, result, good}, scratch.file("stderr"));
    const std::string waiting =
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'killed_loader'"
        " AND wait_event_type = 'Lock'";
    EXPECT_TRUE(waitFor([&] { return number(waiting) == 1; }, 60))
        << readText(scratch.file("stderr"));
    ::kill(pid, SIGKILL);
    EXPECT_EQ(waitTool(pid, 30), -SIGKILL);
  }
  PQclear(PQexec(holder, "COMMIT"));
  PQfinish(holder);
  EXPECT_TRUE(waitFor(
      [&] {
        return number(
                   "SELECT count(*) FROM pg_stat_activity"
                   " WHERE application_name = 'killed_loader'") == 0;
      },
      60));
  EXPECT_EQ(rowsIn(), expectedRows(readText(good)));
  EXPECT_EQ(number("SELECT count(*) FROM result_file WHERE result_name = $1", {"kept"}), 1);
}

TEST_F(Postgres, LoadersAtOnceLoseAndDuplicateNothing) {
  std::string restarted = sourceData("sandbox-restarted.txt");
  std::string full = sourceData("sandbox-8-cycles.txt");
  ScratchDir scratch;
  // On an empty database: they also race to create the schema.
  const std::vector<std::pair<std::string, std::string>> loads = {
      {"a", full}, {"b", full}, {"c", full}, {"c", full}, {"d", restarted}, {"d", restarted}};
  std::vector<int> pids;
  for (size_t i = 0; i < loads.size(); ++i) {
    pids.push_back(startTool({"load", server_.url, loads[i].first, loads[i].second},
                             scratch.file("stderr" + std::to_string(i))));
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(waitTool(pids[i], 120), 0) << readText(scratch.file("stderr" + std::to_string(i)));
  }
  std::map<std::string, long> fullRows = expectedRows(readText(full));
  for (const char* result : {"a", "b", "c"}) EXPECT_EQ(rowsIn(result), fullRows) << result;
  EXPECT_EQ(rowsIn("d"), expectedRows(readText(restarted)));
  EXPECT_EQ(number("SELECT count(*) FROM result_file"), 4);
  EXPECT_EQ(number("SELECT count(*) FROM schema_version"), 1);
}

TEST_F(Postgres, WorkUnitErrorsAreRecordedOnce) {
  EXPECT_EQ(runTool({"load", server_.url, "--error", "3", "wu_a", "17", "0"}).status, 0);
  EXPECT_EQ(
      runTool({"--error", "5", "wu_a", "17", "0"}, {{"VANTREL_RECORDS_DATABASE", server_.url}})
          .status,
      0);
  EXPECT_EQ(number("SELECT count(*) FROM result_error"), 1);
  EXPECT_EQ(number("SELECT error_mask FROM result_error WHERE wu_name = $1", {"wu_a"}), 5);
}

TEST_F(Postgres, VersionOneDatabasesComeForwardWhole) {
  ASSERT_TRUE(exec(readText(sourceData("schema-1.postgres.sql"))));
  const std::map<std::string, long> before = rowsIn();
  ASSERT_EQ(before, expectedRows(readText(sourceData("sandbox-8-cycles.txt"))));
  ScratchDir scratch;
  ToolResult report = runTool({"report", server_.url, scratch.file("page.html")});
  EXPECT_EQ(report.status, 4);
  EXPECT_NE(report.standardError.find("migrate"), std::string::npos) << report.standardError;

  // The assimilator's first load brings it forward.
  std::string restarted = sourceData("sandbox-restarted.txt");
  ToolResult load = runTool({"load", server_.url, "new", restarted});
  ASSERT_EQ(load.status, 0) << load.standardError;
  EXPECT_EQ(number("SELECT version FROM schema_version"), kSchemaVersion);
  EXPECT_EQ(rowsIn("v1_result"), before);
  EXPECT_EQ(rowsIn("new"), expectedRows(readText(restarted)));
  EXPECT_EQ(number("SELECT count(*) FROM result_file WHERE wu_id IS NULL"), 2);
  EXPECT_EQ(number("SELECT error_mask FROM result_error WHERE wu_id = 41 AND wu_name = 'v1_wu_a'"),
            6);
  // Keyed by the work unit's number now.
  EXPECT_EQ(runTool({"load", server_.url, "--error", "9", "renamed", "41", "0"}).status, 0);
  EXPECT_EQ(number("SELECT count(*) FROM result_error"), 2);
  EXPECT_EQ(number("SELECT error_mask FROM result_error WHERE wu_id = 41"), 9);
  EXPECT_EQ(runTool({"migrate", server_.url}).status, 0);
  ToolResult page = runTool({"report", server_.url, scratch.file("page.html")});
  EXPECT_EQ(page.status, 0) << page.standardError;
}

// The assimilator's forms into PostgreSQL, with the database from the
// environment: a malformed result is kept as rejected, a work unit of an
// older server without name or batch is recorded, and a load clears an
// earlier rejection.
TEST_F(Postgres, TheAssimilatorRecordsRejectionsAndErrors) {
  ScratchDir scratch;
  const std::string good = readText(sourceData("sandbox-8-cycles.txt"));
  const std::string path = scratch.file("vantrel_r_0");
  writeText(path, good + "garbage\n");
  std::map<std::string, std::string> environment = {{"VANTREL_RECORDS_DATABASE", server_.url}};
  ToolResult rejected = runAssimilator({"12", path}, environment);
  EXPECT_EQ(rejected.status, 0) << rejected.standardError;
  EXPECT_EQ(number("SELECT count(*) FROM result_rejected WHERE result_name = 'vantrel_r'"
                   " AND wu_id = 12 AND line = $1",
                   {std::to_string(expectedRows(good)["lines"] + 1)}),
            1);
  writeText(path, good);
  EXPECT_EQ(runAssimilator({"12", path}, environment).status, 0);
  EXPECT_EQ(number("SELECT count(*) FROM result_rejected"), 0);
  EXPECT_EQ(rowsIn("vantrel_r"), expectedRows(good));
  EXPECT_EQ(number("SELECT wu_id FROM result_file WHERE result_name = 'vantrel_r'"), 12);
  EXPECT_EQ(runAssimilator({"--error", "16", "13"}, environment).status, 0);
  EXPECT_EQ(number("SELECT count(*) FROM result_error WHERE wu_id = 13 AND error_mask = 16"
                   " AND wu_name IS NULL AND batch_id IS NULL"),
            1);
}

}  // namespace
