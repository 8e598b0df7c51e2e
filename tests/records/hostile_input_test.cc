// vantrel-records against what a hostile volunteer or a careless
// administrator hands it: numbers at the edges of a double, files that are
// not regular files, a header cut by the end of the file, a database of
// something else, an output path that is not a report, a load killed or
// running beside a long report. Through the real program and SQLite.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

#include "records/reading/exit_codes.h"
#include "records/reading/reader.h"
#include "records/reading/record_line.h"
#include "records_test_support.h"
#include "synthetic_result.h"

namespace {

const std::string kHeader =
    "10:51:06 (7134): method 3;2098\nLongueur_wu;40\nCredit_cycle;7.000000;8\n";
const std::string kDescriptor = "cpu;P;app|App;x86_64-pc-linux-gnu;";

// A file whose upload record (line 4) carries bytes as its output size.
std::string withOutputBytes(const std::string& bytes) {
  return kHeader + "1797418302;upload;" + kDescriptor + ";" + bytes + ";1.5\n";
}

}  // namespace

// The number table: every row passes check and loads, or is malformed for
// check and load alike, with its line. (The PostgreSQL tests load the same
// table there.)
const std::vector<NumberCase>& numberCases() {
  static const std::vector<NumberCase> cases = {
      {"12000", true, 12000},
      {"-0", true, 0},
      {"0.000000", true, 0},
      {"1.5e3", true, 1500},
      {"1E-300", true, 1e-300},
      {"2.2250738585072014e-308", true, 2.2250738585072014e-308},  // the least normal double
      {"1.7976931348623157e308", true, 1.7976931348623157e308},
      {"0." + std::string(300, '0') + "1", true, 1e-301},
      {"1e-400", false, 0},
      {"0." + std::string(1000, '0') + "1", false, 0},
      {"4.9e-324", false, 0},  // subnormal
      {"1e-310", false, 0},
      {"1e400", false, 0},
      {"-1e309", false, 0},
      {"0x1p3", false, 0},
      {"inf", false, 0},
      {"1e", false, 0},
      {".5", false, 0},
  };
  return cases;
}

TEST(Numbers, OneReadingForCheckAndSqliteLoad) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  int index = 0;
  for (const NumberCase& c : numberCases()) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string file = scratch.file("n" + std::to_string(index) + ".txt");
    writeFile(file, withOutputBytes(c.text));
    ToolResult check = runTool({"check", file});
    std::string name = "r" + std::to_string(index++);
    ToolResult load = runTool({"load", db, name, file});
    if (c.loads) {
      EXPECT_EQ(check.status, kExitOk) << check.standardError;
      ASSERT_EQ(load.status, kExitOk) << load.standardError;
      EXPECT_EQ(queryReal(db,
                          "SELECT output_bytes FROM upload JOIN result_file USING (file_id)"
                          " WHERE result_name = '" +
                              name + "'"),
                c.value);
    } else {
      EXPECT_EQ(check.status, kExitMalformed);
      EXPECT_EQ(load.status, kExitMalformed);
      for (const std::string& message : {check.standardError, load.standardError}) {
        EXPECT_NE(message.find(file + ":4: output_bytes is"), std::string::npos) << message;
      }
    }
  }
}

TEST(Check, HeaderCutByTheEndOfTheFileIsMalformed) {
  ScratchDir scratch;
  const std::string good = readFile(sourceData("sandbox-8-cycles.txt"));
  struct Case {
    std::string text;
    int status;
    std::string message;
  };
  long lines = 0;
  for (char c : good) lines += c == '\n';
  const Case cases[] = {
      {good, kExitOk, ""},
      {good + "10:59:06 (7200): method 3;2098\n", kExitMalformed,
       ":" + std::to_string(lines + 1) + ": header without its Longueur_wu"},
      {good + "10:59:06 (7200): method 3;2098\nLongueur_wu;40\n", kExitMalformed,
       ":" + std::to_string(lines + 2) + ": header without its Credit_cycle"},
      {"10:59:06 (7200): method 3;2098\n", kExitMalformed, ":1: header without its Longueur_wu"},
      // A header line cut by a kill (no line feed) is a cut write, not a fault.
      {good + "10:59:06 (7200): meth", kExitOk, ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    std::string file = scratch.file("f" + std::to_string(index++) + ".txt");
    writeFile(file, c.text);
    ToolResult check = runTool({"check", file});
    EXPECT_EQ(check.status, c.status) << index << check.standardError;
    if (!c.message.empty()) {
      EXPECT_NE(check.standardError.find(file + c.message), std::string::npos)
          << check.standardError;
    }
  }
}

TEST(Check, OnlyRegularFilesAreReadAndOthersAreRefusedAtOnce) {
  ScratchDir scratch;
  std::string fifo = scratch.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string folder = scratch.file("folder");
  std::filesystem::create_directory(folder);
  std::string db = scratch.file("records.sqlite");
  struct Case {
    std::string path;
    const char* message;
  };
  const Case cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {folder, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A FIFO without a writer used to block the reader for ever: the child
    // is waited for with a timeout, and a permanent verdict is expected.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", c.path}, {"load", db, "r", c.path}}) {
      int pid = startTool(args, scratch.file("stderr"));
      int status = waitChildUsage(pid, 60);
      if (status == -1000) {
        ::kill(pid, SIGKILL);
        waitChildUsage(pid, 10);
      }
      EXPECT_EQ(status, kExitMalformed);
      EXPECT_NE(readFile(scratch.file("stderr")).find(c.path + ":0: " + c.message),
                std::string::npos)
          << readFile(scratch.file("stderr"));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(db));
}

TEST(SqliteLoad, ForeignDatabaseIsRefusedAndLeftAsItWas) {
  ScratchDir scratch;
  std::string good = sourceData("sandbox-8-cycles.txt");
  std::string foreign = scratch.file("foreign.sqlite");
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE accounts (id INTEGER, name TEXT)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  std::string empty = scratch.file("empty.sqlite");
  writeFile(empty, "");

  ToolResult refused = runTool({"load", foreign, "r", good});
  EXPECT_EQ(refused.status, kExitDatabase);
  EXPECT_NE(refused.standardError.find("of something else"), std::string::npos)
      << refused.standardError;
  EXPECT_EQ(queryNumber(foreign, "SELECT count(*) FROM sqlite_master"), 1);
  EXPECT_EQ(queryText(foreign, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(runTool({"load", foreign, "--error", "3", "wu", "1", "0"}).status, kExitDatabase);

  // An empty file is an empty database: it becomes one of ours, in WAL mode.
  ToolResult loaded = runTool({"load", empty, "r", good});
  EXPECT_EQ(loaded.status, kExitOk) << loaded.standardError;
  EXPECT_EQ(queryText(empty, "PRAGMA journal_mode"), "wal");
}

TEST(ReportCommand, OutputMustBeNewOrAnEarlierReport) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  ASSERT_EQ(runTool({"load", db, "r", sourceData("sandbox-8-cycles.txt")}).status, 0);
  std::string page = scratch.file("report.html");
  ASSERT_EQ(runTool({"report", db, page}).status, kExitOk);
  std::string notes = scratch.file("notes.txt");
  writeFile(notes, "an administrator's notes\n");
  std::string result = scratch.file("result.txt");
  writeFile(result, readFile(sourceData("sandbox-8-cycles.txt")));
  std::string older = scratch.file("older.html");
  // The head of a page of the earlier releases, without the generator element.
  writeFile(older,
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
            "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Vantrel records</title>\n");
  struct Case {
    std::string output;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {db, kExitUsage, "is the report's own database"},
      {notes, kExitUsage, "not an earlier report"},
      {result, kExitUsage, "not an earlier report"},
      {page, kExitOk, ""},
      {older, kExitOk, ""},
      {scratch.file("new.html"), kExitOk, ""},
  };
  std::string before = readFile(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    bool existed = std::filesystem::exists(c.output);
    std::string content = existed ? readFile(c.output) : "";
    ToolResult result = runTool({"report", db, c.output});
    EXPECT_EQ(result.status, c.status) << result.standardError;
    if (c.status != kExitOk) {
      EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
      if (existed) {
        EXPECT_EQ(readFile(c.output), content);
      }
    } else {
      EXPECT_EQ(readFile(c.output).rfind("<!DOCTYPE html>", 0), 0u);
    }
  }
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_file"), 1);
}

// A database of the earlier releases is in rollback-journal mode: a load
// killed inside its transaction leaves a hot journal, which the report must
// read past (it used to fail with "attempt to write a readonly database").
TEST(ReportCommand, ReadsADatabaseWhoseLastLoadWasKilled) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  std::string good = sourceData("sandbox-8-cycles.txt");
  ASSERT_EQ(runTool({"load", db, "kept", good}).status, 0);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM result_file;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  std::string big = scratch.file("big.txt");
  SyntheticPlan plan;
  plan.samples = 300;
  writeFile(big, syntheticResultFile(plan));
  int pid = startTool({"load", db, "killed", big}, scratch.file("stderr"));
  struct stat info {};
  EXPECT_TRUE(waitFor([&] { return ::stat((db + "-journal").c_str(), &info) == 0; }, 60));
  ::kill(pid, SIGKILL);
  EXPECT_EQ(waitChildUsage(pid, 30), -SIGKILL);
  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);
  ASSERT_TRUE(std::filesystem::exists(db + "-journal")) << "the journal is hot";

  std::string page = scratch.file("report.html");
  ToolResult report = runTool({"report", db, page});
  EXPECT_EQ(report.status, kExitOk) << report.standardError;
  EXPECT_NE(readFile(page).find("\"kept\""), std::string::npos);
  EXPECT_EQ(readFile(page).find("\"killed\""), std::string::npos);
}

// A report holds a read transaction for as long as it runs; in WAL mode a
// load commits beside it (it used to wait for the reader, then fail).
TEST(SqliteLoad, LoadCommitsWhileAReportReads) {
  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  std::string good = sourceData("sandbox-8-cycles.txt");
  ASSERT_EQ(runTool({"load", db, "first", good}).status, 0);
  EXPECT_EQ(queryText(db, "PRAGMA journal_mode"), "wal");
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM result_file;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  // The loader's own timeout is two minutes; a commit beside the reader
  // ends long before.
  int pid = startTool({"load", db, "second", good}, scratch.file("stderr"));
  EXPECT_EQ(waitChildUsage(pid, 100), 0) << readFile(scratch.file("stderr"));
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_file"), 2);
}

namespace {

// A file of one conso record: a processor model of modelBytes and samples
// working-set samples.
std::string seriesFile(size_t modelBytes, int samples) {
  std::string text = kHeader + "1797418302;conso|wu;" + std::string(modelBytes, 'M') +
                     ";P;app|App;x86_64-pc-linux-gnu;";
  for (int i = 0; i < samples; ++i) text += ";" + std::to_string(1000000000 + i);
  return text + "\n";
}

}  // namespace

// Each sample row used to repeat the record's descriptor: a 148 KB file (a
// 128 KiB processor model and 8,192 samples) made hundreds of megabytes of
// rows, and a file of long series took about 50 times its size in memory.
// Now what a file stores stays within 3 times its bytes, and a load's
// memory within a small multiple of the file.
TEST(SqliteLoad, StorageAndMemoryStayWithinASmallMultipleOfTheFile) {
  ScratchDir scratch;
  std::string tiny = scratch.file("tiny.txt");
  writeFile(tiny, kHeader);
  struct Case {
    const char* name;
    std::string text;
  };
  SyntheticPlan plan;
  const Case cases[] = {
      {"long descriptor", seriesFile(128 << 10, 8192)},
      {"ordinary samples", syntheticResultFile(plan)},
      {"long series", seriesFile(64, 350000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = scratch.file(std::string(c.name) + ".txt");
    writeFile(file, c.text);
    std::string baseline = scratch.file(std::string(c.name) + "-baseline.sqlite");
    ASSERT_EQ(runTool({"load", baseline, "r", tiny}).status, 0);
    std::string db = scratch.file(std::string(c.name) + ".sqlite");
    ASSERT_EQ(runTool({"load", db, "r", tiny}).status, 0);
    long base = runTool({"check", tiny}).maxRssKib;
    ToolResult load = runTool({"load", db, "r", file});
    ASSERT_EQ(load.status, 0) << load.standardError;
    double bytes = static_cast<double>(c.text.size());
    double stored = static_cast<double>(std::filesystem::file_size(db)) -
                    static_cast<double>(std::filesystem::file_size(baseline));
    EXPECT_LE(stored, 3 * bytes) << stored << " bytes stored for a file of " << bytes;
    double memory = static_cast<double>(load.maxRssKib - base) * 1024;
    if (kMemoryMeasured) {
      EXPECT_LE(memory, 5 * bytes + (4 << 20)) << load.maxRssKib << " KiB at most for " << bytes;
    }
  }
}
