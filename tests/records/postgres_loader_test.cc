// vantrel-records load into a real PostgreSQL server started for these
// tests: row counts against the files, reloads, bad input, a loader killed
// inside its transaction, loaders running at once.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include "postgres_server.h"
#include "records/database/schema.h"
#include "records/reading/record_types.h"
#include "records_test_support.h"

namespace {

// Runs the loader as a child process against a PostgreSQL server shared by the whole suite, then
// queries the database over a separate libpq connection to see what was stored. Before each test
// SetUp connects and recreates the public schema, so a test starts without tables and its first
// load has to create them. The helpers build on each other: number parses what text returns, and
// rowsIn collects numbers into a map that tests compare with the one expectedRows derives from the
// input file. Tests that need a lock holder, another database or racing loaders open further
// connections or processes themselves.
class Postgres : public ::testing::Test {
 protected:
  // Nothing is asserted here: the error text is kept, and SetUp fails each test with it, so a
  // server that did not start is reported by every test.
  static void SetUpTestSuite() { startError_ = startPostgres(server_); }
  static void TearDownTestSuite() { stopPostgres(server_); }

  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown. conn_ is
    // then still null, which PQfinish accepts.
    ASSERT_EQ(startError_, "");
    conn_ = PQconnectdb(server_.url.c_str());
    ASSERT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);
    // Must come before the DROP, whose CASCADE otherwise sends a notice about the objects it takes
    // along.
    ASSERT_TRUE(exec("SET client_min_messages = warning"));
    ASSERT_TRUE(exec("DROP SCHEMA public CASCADE"));
    ASSERT_TRUE(exec("CREATE SCHEMA public"));
  }
  void TearDown() override { PQfinish(conn_); }

  // PQexec accepts several statements in one string, which VersionOneDatabasesComeForwardWhole
  // needs to run a whole schema file. A failure is recorded without ending the test, so callers
  // wrap the call in ASSERT_TRUE where going on makes no sense.
  bool exec(const std::string& sql) {
    PGresult* result = PQexec(conn_, sql.c_str());
    bool ok =
        PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(conn_);
    PQclear(result);
    return ok;
  }

  // Returns the first column of a query that must give exactly one row; no row, several rows or an
  // error count as a test failure and return an empty string. An SQL null also comes back as an
  // empty string, without a failure. Unlike exec, PQexecParams takes a single statement.
  std::string text(const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    // The pointers refer to the strings in params, which must stay unchanged until the query has
    // run.
    for (const std::string& p : params) values.push_back(p.c_str());
    // Null for the types lets the server infer them from the query, and the final 0 asks for text
    // results, so numbers arrive as digits.
    PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    std::string value;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
      // Copied into value before PQclear frees the result that owns the characters.
      value = PQgetvalue(result, 0, 0);
    } else {
      ADD_FAILURE() << sql << ": " << PQerrorMessage(conn_);
    }
    PQclear(result);
    return value;
  }
  // std::stol throws on an empty string, so a failed query, or one whose value is null, leaves the
  // calling code by an exception instead of passing as 0.
  long number(const std::string& sql, const std::vector<std::string>& params = {}) {
    return std::stol(text(sql, params));
  }

  // Every table's rows of result (all results when empty); "lines" sums the
  // files' line counts.
  std::map<std::string, long> rowsIn(const std::string& result = "") {
    // Tables without rows get no entry, so an unknown result gives an empty map, and comparing two
    // maps also catches rows in a table where none were expected.
    std::map<std::string, long> rows;
    std::string files = result.empty() ? "SELECT file_id FROM result_file"
                                       : "SELECT file_id FROM result_file WHERE result_name = $1";
    std::vector<std::string> params;
    // Bound only when the subquery contains $1: the server rejects a parameter count that differs
    // from what the statement uses.
    if (!result.empty()) params.push_back(result);
    for (const RecordLayout& layout : recordLayouts()) {
      // A table name cannot be a bound parameter, so it is joined into the text; it comes from
      // recordLayouts(), while the result name stays a parameter.
      long count = number(
          std::string("SELECT count(*) FROM ") + layout.table + " WHERE file_id IN (" + files + ")",
          params);
      if (count > 0) rows[layout.table] = count;
    }
    // The sum over no files is null in SQL; coalesce turns it into 0, which number can parse.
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

// Works on its own copy of the map, so the caller's stays usable for later comparisons. A file of
// 45 lines loaded as 70 results gives a "lines" entry of 45 * 70 = 3150.
std::map<std::string, long> times(std::map<std::string, long> rows, int factor) {
  for (auto& entry : rows) entry.second *= factor;
  return rows;
}

TEST_F(Postgres, EveryLineOfRealFilesBecomesItsRows) {
  for (const char* name :
       {"sandbox-8-cycles.txt", "sandbox-restarted.txt", "real-client-odd-names.txt"}) {
    SCOPED_TRACE(name);
    std::string path = sourceData(name);
    // The file name doubles as the result name, which lets rowsIn(name) count one file while the
    // earlier ones stay in the database.
    ToolResult load = runTool({"load", server_.url, name, path});
    ASSERT_EQ(load.status, 0) << load.standardError;
    EXPECT_EQ(rowsIn(name), expectedRows(readFile(path)));
  }
  EXPECT_EQ(number("SELECT version FROM schema_version"), kSchemaVersion);
  EXPECT_EQ(number("SELECT count(DISTINCT segment) FROM cycle JOIN result_file USING (file_id)"
                   " WHERE result_name = $1",
                   {"sandbox-restarted.txt"}),
            2);
  // Names arrive unchanged, quotes, brackets and "|" included.
  EXPECT_EQ(number("SELECT count(*) FROM duree JOIN descriptor USING (file_id, descriptor_id)"
                   " WHERE work_unit = $1 AND project = $2",
                   {"wu'q\"[0]|x') or ('1'='1\xc3\xa9",
                    "Proj 'single' \"double\" [0] (p) \xc3\xa9\xe4\xb8\xad"}),
            1);
  // Typed columns: numbers are numbers.
  EXPECT_EQ(number("SELECT max(max_working_set) FROM conso_series"), 34560000);
  // 50000 of these bytes come from the file's second upload, the one
  // RefusedRecordIsNamedByItsFileLine relies on; the other uploads make up 12000.
  EXPECT_EQ(text("SELECT sum(output_bytes)::text FROM upload JOIN result_file USING (file_id)"
                 " WHERE result_name = $1",
                 {"sandbox-8-cycles.txt"}),
            "62000");
}

TEST_F(Postgres, ReloadReplacesAndNamesArriveAsUtf8) {
  ScratchDir scratch;
  std::string path = sourceData("sandbox-8-cycles.txt");
  std::map<std::string, long> once = expectedRows(readFile(path));
  // The same result name each time: the counts must stay those of one load, not three.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(runTool({"load", server_.url, "r1", path}).status, 0);
  EXPECT_EQ(rowsIn(), once);
  // A processor model in a Windows code page (0xAE is "®" in Latin-1), a
  // name with the characters COPY escapes.
  std::string text = readFile(path);
  std::string odd = scratch.file("odd.txt");
  std::string model = "AMD EPYC [Family 26 Model 2 Stepping 1]";
  // Each search starts again from the beginning, and the loop ends because the replacement does
  // not contain the text searched for.
  for (size_t at; (at = text.find(model)) != std::string::npos;) {
    // The space after \xae also ends the hex escape. The value holds a real tab as well as a
    // backslash followed by t, so mixing up the two in escaping would show.
    text.replace(at, model.size(), "Intel\xae Core\\N\t\\t");
  }
  writeFile(odd, text);
  ToolResult load = runTool({"load", server_.url, "r2", odd});
  ASSERT_EQ(load.status, 0) << load.standardError;
  EXPECT_EQ(rowsIn(), times(once, 2));
  // The local string text hides the fixture's method, hence this->. The lone byte 0xAE is not
  // valid UTF-8 and must come back as the pair C2 AE.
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
  writeFile(malformed, readFile(good) + "1797418317;New_wu;Sandbox Project;worker|Worker;one\n");
  std::string garbage = scratch.file("garbage.bin");
  // The explicit length is needed because the bytes include zeros: without it the string would end
  // after the first 8 of the 16.
  writeFile(garbage, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  for (const std::string& bad : {malformed, garbage}) {
    // "bad" is a new result and "kept" one already loaded. For the second, the rejected load must
    // also leave the earlier rows in place.
    for (const char* result : {"bad", "kept"}) {
      // The good file comes first in the same load, so a correct file must not be stored when a
      // later one of its result is malformed.
      ToolResult load = runTool({"load", server_.url, result, good, bad});
      EXPECT_EQ(load.status, 1);
      EXPECT_NE(load.standardError.find(bad + ":"), std::string::npos) << load.standardError;
    }
  }
  EXPECT_NE(
      runTool({"load", server_.url, "bad", malformed}).standardError.find(malformed + ":46: "),
      std::string::npos);
  // Counted over all results: exactly the rows of the first load of "kept".
  EXPECT_EQ(rowsIn(), expectedRows(readFile(good)));
}

// A batch crosses its commits; each result has its own verdict.
TEST_F(Postgres, BatchLoadsEachWholeResultAndPassesOverTheOthers) {
  ScratchDir scratch;
  std::string good = sourceData("sandbox-8-cycles.txt");
  std::string text = readFile(good);
  std::string malformed = scratch.file("malformed.txt");
  writeFile(malformed, text + "1797418302;conso|w\n");
  // Each list line is a result name, a space and a path. The malformed result stands first, so all
  // the good ones have to load after a failure.
  std::string list = "bad " + malformed + "\n";
  const int goodCount = 70;
  for (int i = 0; i < goodCount; ++i) list += "r" + std::to_string(i) + " " + good + "\n";
  writeFile(scratch.file("list"), list);
  // The second run reloads every result, so its counts must equal those of the first.
  for (int run = 0; run < 2; ++run) {
    ToolResult load = runTool({"load", server_.url, "--batch", scratch.file("list")});
    // One rejected result makes the status of the whole batch 1, although the other 70 are stored.
    EXPECT_EQ(load.status, 1) << load.standardError;
    EXPECT_NE(load.standardError.find("result bad not loaded: malformed file"), std::string::npos);
    EXPECT_EQ(rowsIn(""), times(expectedRows(text), goodCount));
    EXPECT_EQ(rowsIn("r69"), expectedRows(text));
    EXPECT_EQ(number("SELECT count(*) FROM result_file WHERE result_name = 'bad'"), 0);
  }
}

TEST_F(Postgres, LoaderKilledInsideItsTransactionLeavesNothing) {
  std::string good = sourceData("sandbox-8-cycles.txt");
  // Besides giving the test a result to preserve, this load creates the schema, so that
  // result_file exists to be locked.
  ASSERT_EQ(runTool({"load", server_.url, "kept", good}).status, 0);
  ScratchDir scratch;
  // The loader records its files last; holding result_file stops it there,
  // after its rows went in. (Another connection: the activity this one sees
  // stays as it was at the start of its own transaction.)
  PGconn* holder = PQconnectdb(server_.url.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  // LOCK TABLE is allowed only inside a transaction block, and the lock lasts until the COMMIT
  // below.
  PQclear(PQexec(holder, "BEGIN"));
  // SHARE mode conflicts with the lock that inserting, updating or deleting takes, but lets plain
  // reads through.
  PGresult* locked = PQexec(holder, "LOCK TABLE result_file IN SHARE MODE");
  ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(holder);
  PQclear(locked);
  for (const char* result : {"killed", "kept"}) {
    SCOPED_TRACE(result);
    // The server lists the application name in pg_stat_activity, which tells the loaders' sessions
    // from those of the test.
    std::string url = server_.url + "&application_name=killed_loader";
    int pid = startTool({"load", url, result, good}, scratch.file("stderr"));
    const std::string waiting =
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'killed_loader'"
        " AND wait_event_type = 'Lock'";
    EXPECT_TRUE(waitFor([&] { return number(waiting) == 1; }, 60))
        << readFile(scratch.file("stderr"));
    ::kill(pid, SIGKILL);
    // A child ended by a signal is reported as the negated signal number, so this fails if the
    // loader exited by itself before the kill.
    EXPECT_EQ(waitChildUsage(pid, 30), -SIGKILL);
  }
  PQclear(PQexec(holder, "COMMIT"));
  PQfinish(holder);
  // A server process can outlive its client while it waits for a lock. The counts are taken only
  // after the sessions of the killed loaders have gone, so nothing can still change them.
  EXPECT_TRUE(waitFor(
      [&] {
        return number(
                   "SELECT count(*) FROM pg_stat_activity"
                   " WHERE application_name = 'killed_loader'") == 0;
      },
      60));
  // Still the first load of "kept" alone: nothing of "killed", and the interrupted reload neither
  // removed nor doubled a row.
  EXPECT_EQ(rowsIn(), expectedRows(readFile(good)));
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
  // Every loader is waited for before the counting starts, and each must succeed: losing a race is
  // no excuse for a failed load.
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(waitChildUsage(pids[i], 120), 0)
        << readFile(scratch.file("stderr" + std::to_string(i)));
  }
  std::map<std::string, long> fullRows = expectedRows(readFile(full));
  for (const char* result : {"a", "b", "c"}) EXPECT_EQ(rowsIn(result), fullRows) << result;
  EXPECT_EQ(rowsIn("d"), expectedRows(readFile(restarted)));
  // Six loads under four names, with one file each, leave four rows.
  EXPECT_EQ(number("SELECT count(*) FROM result_file"), 4);
  EXPECT_EQ(number("SELECT count(*) FROM schema_version"), 1);
}

TEST_F(Postgres, WorkUnitErrorsAreRecordedOnce) {
  EXPECT_EQ(runTool({"load", server_.url, "--error", "3", "wu_a", "17", "0"}).status, 0);
  // The same work unit again, this time with the database taken from the environment and without
  // the load command. The later mask replaces the earlier one: 3 then 5 must read 5, not the
  // combined 7.
  EXPECT_EQ(
      runTool({"--error", "5", "wu_a", "17", "0"}, {{"VANTREL_RECORDS_DATABASE", server_.url}})
          .status,
      0);
  EXPECT_EQ(number("SELECT count(*) FROM result_error"), 1);
  EXPECT_EQ(number("SELECT error_mask FROM result_error WHERE wu_name = $1", {"wu_a"}), 5);
}

// The number table of the SQLite test, into PostgreSQL: what check passes
// loads here too, as the same double.
TEST_F(Postgres, NumbersCheckPassesAllLoad) {
  ScratchDir scratch;
  int index = 0;
  for (const NumberCase& c : numberCases()) {
    // Shortened because a number in the table may be long.
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string file = scratch.file("n" + std::to_string(index) + ".txt");
    writeFile(file,
              "10:51:06 (7134): method 3;2098\nLongueur_wu;40\nCredit_cycle;7.000000;8\n"
              "1797418302;upload;cpu;P;app|App;x86_64-pc-linux-gnu;;" +
                  c.text + ";1.5\n");
    // The increment comes after the file name above has used the index, so file n0.txt is loaded
    // as result r0.
    std::string name = "r" + std::to_string(index++);
    ToolResult check = runTool({"check", file});
    ToolResult load = runTool({"load", server_.url, name, file});
    // The two commands must agree on every number, whatever the table says; the next line then
    // holds them to the table.
    EXPECT_EQ(load.status, check.status) << load.standardError << check.standardError;
    EXPECT_EQ(load.status, c.loads ? 0 : 1) << load.standardError;
    // A rejected number has no row, and text would add a second failure for that.
    if (c.loads && load.status == 0) {
      // Compared without a tolerance: the stored value must give back the very same double.
      EXPECT_EQ(std::stod(text("SELECT output_bytes::text FROM upload JOIN result_file"
                               " USING (file_id) WHERE result_name = $1",
                               {name})),
                c.value);
    }
  }
}

// What only an administrator mends is permanent (4), not "try again" (3);
// a server that is not there now is worth a retry.
TEST_F(Postgres, ConfigurationErrorsArePermanent) {
  ScratchDir scratch;
  std::string good = sourceData("sandbox-8-cycles.txt");
  // Cuts the socket directory out of the server's URL: the text after "host=" up to the next "&",
  // or to the end if there is none.
  std::string socketDir = server_.url.substr(server_.url.find("host=") + 5);
  socketDir = socketDir.substr(0, socketDir.find('&'));
  struct Case {
    std::string url;
    int status;
  };
  // The first two carry parameters that libpq itself refuses, since 99999 is beyond the highest
  // port, 65535. The next two reach the running server but name a role or database it lacks. The
  // last points to a scratch directory in which no server listens.
  const Case cases[] = {
      {server_.url + "&sslmode=bogus", 4},
      {server_.url + "&port=99999", 4},
      {"postgresql:///records?host=" + socketDir + "&user=no_such_role", 4},
      {"postgresql:///no_such_database?host=" + socketDir + "&user=records", 4},
      {"postgresql:///records?host=" + scratch.path() + "&user=records", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ToolResult load = runTool({"load", c.url, "r", good});
    EXPECT_EQ(load.status, c.status) << load.standardError;
    EXPECT_NE(load.standardError.find("cannot connect"), std::string::npos) << load.standardError;
  }
}

TEST_F(Postgres, DatabaseNotInUtf8IsRefusedUpFront) {
  // SetUp clears only the public schema of its own database, so a database left by an earlier run
  // on this server has to be dropped here. The two statements need separate calls, because PQexec
  // runs several in one transaction, where neither is allowed.
  ASSERT_TRUE(exec("DROP DATABASE IF EXISTS latin"));
  // PostgreSQL allows an encoding other than the template's only when copying template0, and the C
  // locale goes with any encoding.
  ASSERT_TRUE(
      exec("CREATE DATABASE latin ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C'"
           " TEMPLATE template0"));
  std::string url = server_.url;
  // 9 is the length of "/records?", so only the database name changes and the connection
  // parameters stay.
  url.replace(url.find("/records?"), 9, "/latin?");
  // An ASCII-only file would load; the next host's name in Chinese would not.
  ToolResult load = runTool({"load", url, "r", sourceData("sandbox-8-cycles.txt")});
  EXPECT_EQ(load.status, 4) << load.standardError;
  EXPECT_NE(load.standardError.find("LATIN1, not UTF8"), std::string::npos) << load.standardError;
  // A connection is bound to one database, so conn_ cannot look into this one.
  PGconn* latin = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(latin), CONNECTION_OK);
  PGresult* tables = PQexec(latin, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'");
  EXPECT_STREQ(PQgetvalue(tables, 0, 0), "0") << "nothing created";
  PQclear(tables);
  PQfinish(latin);
}

// A record the database refuses (here by a check an administrator added)
// is named by its line in the result file, not by the COPY stream's.
TEST_F(Postgres, RefusedRecordIsNamedByItsFileLine) {
  std::string good = sourceData("sandbox-8-cycles.txt");
  // Creates the upload table that the constraint is added to.
  ASSERT_EQ(runTool({"load", server_.url, "first", good}).status, 0);
  // NOT VALID skips the rows already stored; without it the 50000 bytes just loaded would make the
  // ALTER fail. New rows are checked all the same.
  ASSERT_TRUE(
      exec("ALTER TABLE upload ADD CONSTRAINT small CHECK (output_bytes < 20000)"
           " NOT VALID"));
  ToolResult load = runTool({"load", server_.url, "second", good});
  EXPECT_EQ(load.status, 4) << load.standardError;
  // Line 29 holds the second upload, of 50000 bytes.
  EXPECT_NE(load.standardError.find(good + ":29: "), std::string::npos) << load.standardError;
}

TEST_F(Postgres, VersionOneDatabasesComeForwardWhole) {
  ASSERT_TRUE(exec(readFile(sourceData("schema-1.postgres.sql"))));
  // The rows of the file it holds, as this version stores them (a series
  // record is one row since version 3).
  const std::map<std::string, long> before =
      expectedRows(readFile(sourceData("sandbox-8-cycles.txt")));
  // Confirms the old layout is in place before anything migrates it.
  EXPECT_EQ(number("SELECT count(*) FROM conso_sample"), 8);
  ScratchDir scratch;
  // A report does not migrate: it stops with status 4 and points to the migrate command. The same
  // report succeeds at the end of the test.
  ToolResult report = runTool({"report", server_.url, scratch.file("page.html")});
  EXPECT_EQ(report.status, 4);
  EXPECT_NE(report.standardError.find("migrate"), std::string::npos) << report.standardError;

  // The assimilator's first load brings it forward.
  std::string restarted = sourceData("sandbox-restarted.txt");
  ToolResult load = runTool({"load", server_.url, "new", restarted});
  ASSERT_EQ(load.status, 0) << load.standardError;
  EXPECT_EQ(number("SELECT version FROM schema_version"), kSchemaVersion);
  EXPECT_EQ(number("SELECT count(*) FROM pg_indexes WHERE indexname = 'task_summary_latest'"), 1);
  // The rows held before the migration must count the same as a fresh load of their file would.
  EXPECT_EQ(rowsIn("v1_result"), before);
  EXPECT_EQ(rowsIn("new"), expectedRows(readFile(restarted)));
  EXPECT_EQ(number("SELECT count(*) FROM result_file WHERE wu_id IS NULL"), 2);
  EXPECT_EQ(number("SELECT error_mask FROM result_error WHERE wu_id = 41 AND wu_name = 'v1_wu_a'"),
            6);
  // Keyed by the work unit's number now.
  EXPECT_EQ(runTool({"load", server_.url, "--error", "9", "renamed", "41", "0"}).status, 0);
  EXPECT_EQ(number("SELECT count(*) FROM result_error"), 2);
  EXPECT_EQ(number("SELECT error_mask FROM result_error WHERE wu_id = 41"), 9);
  // The load above has already migrated the database; running migrate again must succeed too.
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
  const std::string good = readFile(sourceData("sandbox-8-cycles.txt"));
  // The result is stored as "vantrel_r": the trailing "_0" of the file name is not part of it.
  const std::string path = scratch.file("vantrel_r_0");
  writeFile(path, good + "garbage\n");
  std::map<std::string, std::string> environment = {{"VANTREL_RECORDS_DATABASE", server_.url}};
  ToolResult rejected = runAssimilator({"12", path}, environment);
  // A malformed result still ends with status 0 here, while the load command gives 1; the
  // rejection is found in result_rejected instead.
  EXPECT_EQ(rejected.status, 0) << rejected.standardError;
  // The garbage follows the good lines, so the recorded line is their count plus one, 45 + 1 = 46.
  EXPECT_EQ(number("SELECT count(*) FROM result_rejected WHERE result_name = 'vantrel_r'"
                   " AND wu_id = 12 AND line = $1",
                   {std::to_string(expectedRows(good)["lines"] + 1)}),
            1);
  // Written to the same path, so that it counts as the same result and its load has a rejection to
  // clear.
  writeFile(path, good);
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

namespace {

// Bytes of every table and index of the public schema.
const char kStoredBytes[] =
    "SELECT sum(pg_total_relation_size(c.oid)) FROM pg_class c"
    " WHERE c.relkind = 'r' AND c.relnamespace = 'public'::regnamespace";

}  // namespace

// A 148 KB file (a 128 KiB processor model and 8,192 samples) used to make
// one COPY message of gigabytes, which the server dropped: it loads, in
// bounded messages, stored within 3 times its bytes, with the loader's
// memory a small multiple of it.
TEST_F(Postgres, LongRecordsLoadInBoundedMessagesAndStaySmall) {
  ScratchDir scratch;
  std::string tiny = scratch.file("tiny.txt");
  writeFile(tiny, "10:51:06 (7134): method 3;2098\nLongueur_wu;40\nCredit_cycle;7.000000;8\n");
  // The baseline is a load too: libpq and what it loads are in both.
  ToolResult tinyLoad = runTool({"load", server_.url, "tiny", tiny});
  ASSERT_EQ(tinyLoad.status, 0);
  std::string text =
      "10:51:06 (7134): method 3;2098\nLongueur_wu;40\nCredit_cycle;7.000000;8\n"
      "1797418302;conso|wu;" +
      std::string(128 << 10, 'M') + ";P;app|App;x86_64-pc-linux-gnu;";
  // Each sample is a semicolon and ten digits, so they add 8192 * 11 = 90112 bytes to the 131072
  // of the model.
  for (int i = 0; i < 8192; ++i) text += ";" + std::to_string(1000000000 + i);
  text += "\n";
  std::string file = scratch.file("long.txt");
  writeFile(file, text);
  double before = std::stod(this->text(kStoredBytes));
  long base = tinyLoad.maxRssKib;
  ToolResult load = runTool({"load", server_.url, "long", file});
  ASSERT_EQ(load.status, 0) << load.standardError;
  double stored = std::stod(this->text(kStoredBytes)) - before;
  EXPECT_LE(stored, 3.0 * static_cast<double>(text.size())) << stored;
  // The memory bound is checked only where the tool's peak can be measured.
  if (kMemoryMeasured) {
    // The peaks are in KiB, hence the 1024. Growth over the baseline may reach five times the file
    // plus a fixed 4 MiB, which leaves room for variation unrelated to the file's size.
    EXPECT_LE(static_cast<double>(load.maxRssKib - base) * 1024,
              5.0 * static_cast<double>(text.size()) + (4 << 20))
        << load.maxRssKib << " KiB";
  }
  // number accepts exactly one row, so this also shows that all the samples went into a single
  // conso_series row.
  EXPECT_EQ(number("SELECT sample_count FROM conso_series"), 8192);
}
