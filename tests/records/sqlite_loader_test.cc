// vantrel-records load into a SQLite file, through the real program and read
// back with the real library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "records/database/schema.h"
#include "records/reading/record_types.h"
#include "records_test_support.h"
#include "synthetic_result.h"

namespace {

std::map<std::string, long> times(std::map<std::string, long> rows, int factor) {
  for (auto& entry : rows) entry.second *= factor;
  return rows;
}

TEST(SqliteLoad, EveryLineOfRealFilesBecomesItsRows) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  for (const char* name :
       {"sandbox-8-cycles.txt", "sandbox-restarted.txt", "real-client-odd-names.txt"}) {
    SCOPED_TRACE(name);
    std::string path = sourceData(name);
    ToolResult load = runTool({"load", db, name, path});
    ASSERT_EQ(load.status, 0) << load.standardError;
    EXPECT_EQ(rowsIn(db, name), expectedRows(readFile(path)));
  }
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_file"), 3);
  // Names arrive byte for byte, quotes, brackets and "|" included.
  EXPECT_EQ(
      queryNumber(db,
                  "SELECT count(*) FROM conso_series JOIN descriptor USING (file_id, descriptor_id)"
                  " WHERE work_unit = ?1 AND app = ?2 AND friendly_name = ?3",
                  {"wu'q\"[0]|x') or ('1'='1\xc3\xa9", "app'\"[1]\xc3\xbc",
                   "Friendly \"x\" [y] 'z' $n \xc3\xa0"}),
      1);
  EXPECT_EQ(queryNumber(db, "SELECT version FROM schema_version"), kSchemaVersion);
  // Process starts are told apart: the restarted file's second start has its
  // own header and cycles.
  EXPECT_EQ(queryNumber(db,
                        "SELECT count(DISTINCT segment) FROM method JOIN result_file"
                        " USING (file_id) WHERE result_name = ?1",
                        {"sandbox-restarted.txt"}),
            2);
}

TEST(SqliteLoad, ReloadReplacesAndResultsStayApart) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  std::string path = sourceData("sandbox-8-cycles.txt");
  std::map<std::string, long> once = expectedRows(readFile(path));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(runTool({"load", db, "r1", path}).status, 0);
  EXPECT_EQ(rowsIn(db), once);
  ASSERT_EQ(runTool({"load", db, "r2", path}).status, 0);
  EXPECT_EQ(rowsIn(db), times(once, 2));
  // A result of two files, reloaded as one: the second file's rows go too.
  ASSERT_EQ(runTool({"load", db, "r3", path, path}).status, 0);
  EXPECT_EQ(rowsIn(db, "r3"), times(once, 2));
  ASSERT_EQ(runTool({"load", db, "r3", path}).status, 0);
  EXPECT_EQ(rowsIn(db), times(once, 3));
}

TEST(SqliteLoad, BadInputIsRejectedWithItsLineAndLoadsNothing) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  std::string good = sourceData("sandbox-8-cycles.txt");
  std::string text = readFile(good);
  std::string malformed = scratch.file("malformed.txt");
  // Line 20 of the real file loses its last field.
  size_t at = 0;
  for (int line = 1; line < 20; ++line) at = text.find('\n', at) + 1;
  size_t end = text.find('\n', at);
  writeFile(malformed, text.substr(0, text.rfind(';', end)) + text.substr(end));
  std::string longLine = scratch.file("long-line.txt");
  writeFile(longLine, text + "1797418302;conso|w;m;p;a|A;x;;" + std::string(10 << 20, '7') + "\n");
  std::string garbage = scratch.file("garbage.bin");
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) % 256);
  writeFile(garbage, bytes);

  std::string huge = scratch.file("huge.txt");
  writeFile(huge, text + std::string(33 << 20, '\n'));

  struct Case {
    std::vector<std::string> files;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{huge}, huge + ":0: larger than the limit"},
      {{malformed}, malformed + ":20: "},
      {{good, malformed}, malformed + ":20: "},
      {{longLine}, longLine + ":46: line of 104857"},
      {{garbage}, garbage + ":1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"load", db, "bad"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    ToolResult result = runTool(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
    EXPECT_NE(result.standardError.find("result bad not loaded"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(db)) << "nothing loaded, not even a schema";
  }
  // A result already loaded keeps its rows when its reload is malformed.
  ASSERT_EQ(runTool({"load", db, "bad", good}).status, 0);
  EXPECT_EQ(runTool({"load", db, "bad", malformed}).status, 1);
  EXPECT_EQ(rowsIn(db), expectedRows(text));
}

// A batch crosses its commits (more results than one transaction takes);
// each result has its own verdict, and loading the batch again replaces it.
TEST(SqliteLoad, BatchLoadsEachWholeResultAndPassesOverTheOthers) {
  ScratchDir scratch;
  std::string good = sourceData("sandbox-8-cycles.txt");
  std::string text = readFile(good);
  std::string malformed = scratch.file("malformed.txt");
  writeFile(malformed, text + "1797418302;conso|w\n");
  std::string goodLines;
  const int goodCount = 70;
  for (int i = 0; i < goodCount; ++i) goodLines += "r" + std::to_string(i) + " " + good + "\n";
  struct Case {
    std::string extra;  // list lines besides the good results
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", 0, ""},
      {"bad " + malformed + "\n", 1, "result bad not loaded: malformed file"},
      {"gone " + scratch.file("missing.txt") + "\nbad " + malformed + "\n", 3,
       "result gone not loaded: file not readable now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    std::string db = scratch.file("batch" + std::to_string(c.status) + ".sqlite");
    std::string list = scratch.file("list" + std::to_string(c.status));
    writeFile(list, c.extra + goodLines);
    for (int run = 0; run < (c.status == 0 ? 2 : 1); ++run) {
      ToolResult load = runTool({"load", db, "--batch", list});
      EXPECT_EQ(load.status, c.status) << load.standardError;
      EXPECT_NE(load.standardError.find(c.message), std::string::npos) << load.standardError;
      EXPECT_EQ(rowsIn(db), times(expectedRows(text), goodCount));
      EXPECT_EQ(rowsIn(db, "r69"), expectedRows(text));
      EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_file WHERE result_name = 'bad'"), 0);
    }
  }
  std::string list = scratch.file("not-a-list");
  writeFile(list, "r1\n");
  ToolResult refused = runTool({"load", scratch.file("x.sqlite"), "--batch", list});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.standardError.find("line 1: not \"RESULT_NAME FILE\""), std::string::npos);
}

TEST(SqliteLoad, KilledLoadLeavesNothingOfItsResult) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  std::string good = sourceData("sandbox-8-cycles.txt");
  ASSERT_EQ(runTool({"load", db, "kept", good}).status, 0);
  std::string big = scratch.file("big.txt");
  SyntheticPlan plan;
  plan.samples = 300;
  writeFile(big, syntheticResultFile(plan));

  // A reader holds the database, so the loader cannot commit: it is killed
  // while its transaction is open (its rollback journal exists). The
  // database is put in rollback-journal mode, as the earlier releases made
  // them: in WAL mode, which the loader sets on a database it creates, a
  // reader never holds a writer back.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM result_file;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  for (const char* result : {"killed", "kept"}) {
    SCOPED_TRACE(result);
    int pid = startTool({"load", db, result, big}, scratch.file("stderr"));
    struct stat info {};
    EXPECT_TRUE(waitFor([&] { return ::stat((db + "-journal").c_str(), &info) == 0; }, 60));
    EXPECT_EQ(waitChildUsage(pid, 0.5), -1000) << "the loader committed in spite of the reader";
    ::kill(pid, SIGKILL);
    EXPECT_EQ(waitChildUsage(pid, 30), -SIGKILL);
  }
  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);
  // The next connection rolls the killed transaction back from its journal.
  EXPECT_EQ(rowsIn(db), expectedRows(readFile(good)));
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_file WHERE result_name = ?1", {"kept"}),
            1);
}

TEST(SqliteLoad, LoadersAtOnceWaitForEachOther) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  std::string full = sourceData("sandbox-8-cycles.txt");
  // On a new file: they also race to create the schema.
  const std::vector<std::string> results = {"a", "b", "c", "c"};
  std::vector<int> pids;
  for (size_t i = 0; i < results.size(); ++i) {
    pids.push_back(startTool({"load", db, results[i], full}, scratch.file(std::to_string(i))));
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(waitChildUsage(pids[i], 60), 0) << readFile(scratch.file(std::to_string(i)));
  }
  EXPECT_EQ(rowsIn(db), times(expectedRows(readFile(full)), 3));
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM schema_version"), 1);
}

TEST(SqliteLoad, WorkUnitErrorsAreRecordedOnce) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  EXPECT_EQ(runTool({"load", db, "--error", "3", "wu_a", "17", "0"}).status, 0);
  EXPECT_EQ(runTool({"load", db, "--error", "5", "wu_a", "17", "0"}).status, 0);
  // The form script_assimilator runs, with the database from the environment.
  EXPECT_EQ(runTool({"--error", "8", "wu_b", "18", "2"}, {{"VANTREL_RECORDS_DATABASE", db}}).status,
            0);
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_error"), 2);
  EXPECT_EQ(queryNumber(db, "SELECT error_mask FROM result_error WHERE wu_name = ?1", {"wu_a"}), 5);
  EXPECT_EQ(queryNumber(db, "SELECT batch_id FROM result_error WHERE wu_name = ?1", {"wu_b"}), 2);
  // Without a database named anywhere: a configuration fault, not a usage one.
  EXPECT_EQ(runTool({"--error", "8", "wu_b", "18", "2"}).status, 5);
  EXPECT_EQ(runTool({"load", db, "--error", "x", "wu_b", "18", "2"}).status, 2);
}

}  // namespace

namespace {

// A database as vantrel-records of schema version 1 left it.
void restoreVersionOne(const std::string& db) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(handle, readFile(sourceData("schema-1.sqlite.sql")).c_str(), nullptr,
                         nullptr, &error),
            SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(handle);
}

TEST(SqliteLoad, VersionOneDatabasesComeForwardWholeAndNewerOnesAreRefused) {
  ScratchDir scratch;
  const std::string db = scratch.file("v1.sqlite");
  restoreVersionOne(db);
  // The rows of the file it holds, as this version stores them (a series
  // record is one row since version 3).
  const std::map<std::string, long> before =
      expectedRows(readFile(sourceData("sandbox-8-cycles.txt")));
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM conso_sample"), 8);

  // The report reads only its own version, and says how to bring it forward.
  ToolResult report = runTool({"report", db, scratch.file("page.html")});
  EXPECT_EQ(report.status, 4);
  EXPECT_NE(report.standardError.find("migrate"), std::string::npos) << report.standardError;

  for (int round = 0; round < 2; ++round) {
    ToolResult migrate = runTool({"migrate", db});
    ASSERT_EQ(migrate.status, 0) << migrate.standardError;
  }
  EXPECT_EQ(queryNumber(db, "SELECT version FROM schema_version"), kSchemaVersion);
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM schema_version"), 1);
  EXPECT_EQ(queryNumber(db, "SELECT journal_mode = 'wal' FROM pragma_journal_mode"), 1);
  EXPECT_EQ(rowsIn(db), before);
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_file WHERE wu_id IS NULL"), 1);
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_error"), 2);
  EXPECT_EQ(queryNumber(db,
                        "SELECT error_mask FROM result_error WHERE wu_id = 41"
                        " AND wu_name = 'v1_wu_a' AND batch_id = 0"),
            6);
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_rejected"), 0);
  ToolResult page = runTool({"report", db, scratch.file("page.html")});
  EXPECT_EQ(page.status, 0) << page.standardError;

  // A load brings a version 1 database forward by itself, keeping its rows.
  const std::string other = scratch.file("v1-loaded.sqlite");
  restoreVersionOne(other);
  std::string restarted = sourceData("sandbox-restarted.txt");
  ToolResult load = runTool({"load", other, "new", restarted});
  ASSERT_EQ(load.status, 0) << load.standardError;
  EXPECT_EQ(rowsIn(other, "v1_result"), before);
  EXPECT_EQ(rowsIn(other, "new"), expectedRows(readFile(restarted)));

  // A newer program's database is left alone.
  const std::string newer = scratch.file("newer.sqlite");
  restoreVersionOne(newer);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(newer.c_str(), &handle), SQLITE_OK);
  sqlite3_exec(handle, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(handle);
  ToolResult refused = runTool({"load", newer, "new", restarted});
  EXPECT_EQ(refused.status, 4);
  EXPECT_NE(refused.standardError.find("schema version 99"), std::string::npos)
      << refused.standardError;
  EXPECT_EQ(queryNumber(newer, "SELECT count(*) FROM result_file"), 1);
}

}  // namespace

namespace {

// Every series record's row: its line, count, greatest values and samples.
std::string seriesRows(const std::string& db) {
  std::string rows;
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const char* sql :
       {"SELECT line, sample_count, max_working_set, samples FROM conso_series ORDER BY line",
        "SELECT line, sample_count, max_cpu_time || '/' || max_checkpoint_cpu_time, samples"
        " FROM check_series ORDER BY line",
        "SELECT line, sample_count, max_slot_kib, samples FROM occupation_series ORDER BY line"}) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(handle);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int c = 0; c < 4; ++c) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        rows += std::string(text ? reinterpret_cast<const char*>(text) : "NULL") + " ";
      }
      rows += "\n";
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(handle);
  return rows;
}

// Every task summary but its file_id, each value with its type, one task a line.
std::string summaryRows(const std::string& db) {
  std::string rows;
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(handle, "SELECT * FROM task_summary ORDER BY result_name", -1,
                               &statement, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(handle);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int c = 1; c < sqlite3_column_count(statement); ++c) {
      const unsigned char* text = sqlite3_column_text(statement, c);
      rows += std::to_string(sqlite3_column_type(statement, c)) + ":" +
              (text ? reinterpret_cast<const char*>(text) : "NULL") + " ";
    }
    rows += "\n";
  }
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return rows;
}

}  // namespace

// The per-sample rows of versions 1 and 2 become the packed rows a load of
// the same file writes now, samples in their order.
TEST(SqliteLoad, MigratedSeriesAreTheRowsALoadWrites) {
  ScratchDir scratch;
  const std::string migrated = scratch.file("v1.sqlite");
  restoreVersionOne(migrated);
  ASSERT_EQ(runTool({"migrate", migrated}).status, 0);
  const std::string fresh = scratch.file("fresh.sqlite");
  ASSERT_EQ(runTool({"load", fresh, "v1_result", sourceData("sandbox-8-cycles.txt")}).status, 0);
  // Integer series come back as the file wrote them (the slot sizes, reals,
  // as SQLite writes them back).
  std::string rows = seriesRows(migrated);
  EXPECT_NE(rows.find(" 0;0;14645248 "), std::string::npos) << rows;
  EXPECT_NE(rows.find("|"), std::string::npos) << rows;
  size_t integers = rows.find("\n", rows.rfind("|"));
  EXPECT_EQ(rows.substr(0, integers), seriesRows(fresh).substr(0, integers));
  // Each task descriptor once per file (this one names three: Vantrel and
  // the two workers), the records referring to it.
  const std::string descriptors =
      "SELECT count(*) FROM descriptor WHERE file_id = (SELECT file_id FROM result_file)";
  EXPECT_EQ(queryNumber(fresh, descriptors), queryNumber(migrated, descriptors));
  EXPECT_EQ(queryNumber(fresh,
                        "SELECT count(*) FROM run JOIN descriptor d USING (file_id,"
                        " descriptor_id) WHERE d.app = 'worker'"),
            queryNumber(migrated,
                        "SELECT count(*) FROM run JOIN descriptor d USING (file_id,"
                        " descriptor_id) WHERE d.app = 'worker'"));
  for (std::string table : {"conso_sample", "check_sample", "occupation_sample"}) {
    EXPECT_EQ(
        queryNumber(migrated, "SELECT count(*) FROM sqlite_master WHERE name = '" + table + "'"),
        0);
  }
  // The tasks' summaries, which the report reads, are those a load writes,
  // and so are the indexes it reads them by.
  EXPECT_GT(queryNumber(fresh, "SELECT count(*) FROM task_summary"), 2);
  EXPECT_EQ(summaryRows(migrated), summaryRows(fresh));
  const std::string indexes =
      "SELECT group_concat(name || ':' || sql, ' ') FROM (SELECT name, sql FROM sqlite_master "
      "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)";
  EXPECT_NE(queryText(fresh, indexes).find("task_summary_latest"), std::string::npos);
  EXPECT_EQ(queryText(migrated, indexes), queryText(fresh, indexes));
}
