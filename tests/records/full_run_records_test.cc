// The result file of the end-to-end full run (tests/e2e, a real BOINC
// client), fresh from this build: it checks clean and every line becomes
// its rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "daemon_harness.h"
#include "records/reading/record_types.h"
#include "records_test_support.h"

namespace {

TEST(FullRunRecords, ResultOfTheFullRunChecksAndLoadsWhole) {
  const std::string path = VANTREL_FULL_RUN_RESULT;
  ASSERT_TRUE(std::filesystem::exists(path)) << path << ": the full run's test did not run";
  ToolResult check = runTool({"check", path});
  EXPECT_EQ(check.status, 0) << check.standardError;

  ScratchDir scratch;
  std::string db = scratch.file("records.sqlite");
  ToolResult load = runTool({"load", db, "full_run", path});
  ASSERT_EQ(load.status, 0) << load.standardError;
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  std::map<std::string, long> rows;
  for (const RecordLayout& layout : recordLayouts()) {
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(handle, (std::string("SELECT count(*) FROM ") + layout.table).c_str(),
                           -1, &count, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    if (sqlite3_column_int64(count, 0) > 0) rows[layout.table] = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
  }
  sqlite3_close(handle);
  std::map<std::string, long> expected = expectedRows(readFile(path));
  expected.erase("lines");
  EXPECT_EQ(rows, expected);
  EXPECT_GT(rows["conso_series"], 0) << "the full run accounts finished tasks";
}

// As BOINC's daemons run the README's lines on it, for both server release
// lines.
TEST(FullRunRecords, TheDaemonsValidateAndLoadIt) {
  const std::string text = readFile(VANTREL_FULL_RUN_RESULT);
  ASSERT_FALSE(text.empty());
  std::string validator, assimilator;
  for (const DaemonLine& line : readmeDaemons("one assimilator")) {
    (line.program == "script_validator" ? validator : assimilator) = line.script;
  }
  for (ServerRelease release : {ServerRelease::k1_4, ServerRelease::k1_6}) {
    SCOPED_TRACE(releaseName(release));
    Project project;
    project.configure("database = records.sqlite\n");
    std::string path = project.upload("vantrel_full_run_wu_0", 0, text);
    std::string errors;
    EXPECT_EQ(project.run(validatorCommand(release, validator, {path}), {}, &errors), 0) << errors;
    EXPECT_EQ(project.run(assimilatorCommand(release, assimilator, 77, {path}), {}, &errors), 0)
        << errors;
    EXPECT_EQ(rowsIn(project.database(), "vantrel_full_run_wu_0"), expectedRows(text));
  }
}

}  // namespace
