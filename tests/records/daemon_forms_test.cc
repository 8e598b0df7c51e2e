// The validator and assimilator programs run exactly as BOINC's
// script_validator and script_assimilator run them from the README's
// config.xml lines, for both server release lines: from PROJECT/tmp_HOST
// through /bin/sh -c, with the programs in ../bin and the uploads in the
// project's upload/ folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "daemon_harness.h"
#include "records/daemons/daemon_commands.h"
#include "records_test_support.h"

namespace {

std::string script(const std::string& block, const std::string& program) {
  for (const DaemonLine& line : readmeDaemons(block)) {
    if (line.program == program) return line.script;
  }
  ADD_FAILURE() << "no " << program << " line in the README's \"" << block << "\" block";
  return "missing";
}

TEST(DaemonLines, TheReadmeWiresBothDaemonsAndTwoAssimilatorsApart) {
  std::vector<DaemonLine> one = readmeDaemons("one assimilator");
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].program, "script_validator");
  EXPECT_EQ(one[0].script, "vantrel-validator");
  EXPECT_EQ(one[1].program, "script_assimilator");
  EXPECT_EQ(one[1].script, "vantrel-assimilator");
  std::vector<DaemonLine> two = readmeDaemons("two assimilators");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].mod, "2 0");
  EXPECT_EQ(two[1].mod, "2 1");
  for (const DaemonLine& line : two) {
    EXPECT_EQ(line.program, "script_assimilator");
    EXPECT_EQ(line.script, "vantrel-assimilator");
    EXPECT_FALSE(line.output.empty());
    EXPECT_FALSE(line.pidFile.empty());
  }
  // Two instances that share a lock file run as one.
  EXPECT_NE(two[0].output, two[1].output);
  EXPECT_NE(two[0].pidFile, two[1].pidFile);
}

class DaemonForms : public ::testing::TestWithParam<ServerRelease> {};

INSTANTIATE_TEST_SUITE_P(Release, DaemonForms,
                         ::testing::Values(ServerRelease::k1_4, ServerRelease::k1_6),
                         [](const auto& info) {
                           return info.param == ServerRelease::k1_4 ? std::string("Server1_4")
                                                                    : std::string("Server1_6");
                         });

TEST_P(DaemonForms, EachResultEndsAsTheDaemonsNeed) {
  const ServerRelease release = GetParam();
  const std::string validator = script("one assimilator", "script_validator");
  const std::string assimilator = script("one assimilator", "script_assimilator");
  const std::string good = readFile(sourceData("sandbox-8-cycles.txt"));
  const long goodLines = expectedRows(good)["lines"];
  const std::string kMissing = "\x01missing";

  struct Case {
    const char* name;
    std::string content;        // kMissing: no file uploaded
    std::string configuration;  // "" : no configuration file
    int validatorStatus;
    int assimilatorStatus;
  };
  const std::vector<Case> cases = {
      {"valid", good, "database = records.sqlite\n", 0, 0},
      // A foreign line: the volunteer's file was tampered with.
      {"malformed", good + "<html>upload</html>\n", "database = records.sqlite\n", 1, 0},
      // An upload that is not on the server will not come back.
      {"missing", kMissing, "# records\ndatabase = records.sqlite\n", 1, 0},
      // The validator needs no configuration; the assimilator stops, and
      // the work unit waits for bin/start to run it again.
      {"unconfigured", good, "", 0, 5},
      {"unreachable", good, "database = postgresql://127.0.0.1:1/vantrel\n", 0, 3},
  };
  int64_t wuId = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(releaseName(release)) + " " + c.name);
    Project project;
    if (!c.configuration.empty()) project.configure(c.configuration);
    const std::string result = std::string("vantrel_") + c.name + "_0";
    std::string path = project.root + "/upload/0/" + result + "_0";
    if (c.content != kMissing) path = project.upload(result, 0, c.content);
    ++wuId;

    std::string errors;
    EXPECT_EQ(project.run(validatorCommand(release, validator, {path}), {}, &errors),
              c.validatorStatus)
        << errors;
    EXPECT_EQ(project.run(assimilatorCommand(release, assimilator, wuId, {path}), {}, &errors),
              c.assimilatorStatus)
        << errors;
    if (c.assimilatorStatus != 0) {
      EXPECT_FALSE(std::filesystem::exists(project.database()));
      EXPECT_FALSE(errors.empty());
      continue;
    }
    const std::string db = project.database();
    if (c.validatorStatus == 0) {
      std::map<std::string, long> rows = rowsIn(db, result);
      EXPECT_EQ(rows, expectedRows(c.content));
      EXPECT_EQ(queryNumber(db, "SELECT wu_id FROM result_file WHERE result_name = ?1", {result}),
                wuId);
      EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_rejected"), 0);
      // A result assimilated again replaces its rows.
      EXPECT_EQ(project.run(assimilatorCommand(release, assimilator, wuId, {path})), 0);
      EXPECT_EQ(rowsIn(db, result), rows);
      continue;
    }
    // Rejected: nothing of it loaded, its first problem kept.
    EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_file"), 0);
    EXPECT_EQ(queryNumber(db, "SELECT wu_id FROM result_rejected WHERE result_name = ?1", {result}),
              wuId);
    EXPECT_EQ(queryNumber(db, "SELECT line FROM result_rejected WHERE result_name = ?1", {result}),
              c.content == kMissing ? 0 : goodLines + 1);
    EXPECT_EQ(queryNumber(db,
                          "SELECT count(*) FROM result_rejected WHERE result_name = ?1"
                          " AND file_name = ?2 AND reason <> ''",
                          {result, path}),
              1);
  }
}

TEST_P(DaemonForms, AWorkUnitWithoutResultIsRecordedInItsForm) {
  const ServerRelease release = GetParam();
  const std::string assimilator = script("one assimilator", "script_assimilator");
  Project project;
  project.configure("database = records.sqlite\n");
  EXPECT_EQ(project.run(assimilatorErrorCommand(release, assimilator, 32, "vantrel_wu_7", 7, 3)),
            0);
  // The same work unit again: still one row, the latest mask.
  EXPECT_EQ(project.run(assimilatorErrorCommand(release, assimilator, 64, "vantrel_wu_7", 7, 3)),
            0);
  const std::string db = project.database();
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_error"), 1);
  EXPECT_EQ(queryNumber(db, "SELECT error_mask FROM result_error WHERE wu_id = 7"), 64);
  if (release == ServerRelease::k1_6) {
    EXPECT_EQ(queryNumber(db,
                          "SELECT count(*) FROM result_error WHERE wu_name = 'vantrel_wu_7'"
                          " AND batch_id = 3"),
              1);
  } else {
    EXPECT_EQ(queryNumber(db,
                          "SELECT count(*) FROM result_error WHERE wu_name IS NULL"
                          " AND batch_id IS NULL"),
              1);
  }
}

TEST(DaemonForms, TwoAssimilatorLinesShareTheDatabaseAndTheEnvironmentOverridesIt) {
  std::vector<DaemonLine> two = readmeDaemons("two assimilators");
  ASSERT_EQ(two.size(), 2u);
  Project project;
  // No configuration file: the environment alone names the database.
  const std::string db = project.root + "/from-environment.sqlite";
  const std::string good = readFile(sourceData("sandbox-restarted.txt"));
  for (size_t i = 0; i < two.size(); ++i) {
    std::string result = "vantrel_mod_" + std::to_string(i);
    std::string path = project.upload(result, 0, good);
    EXPECT_EQ(project.run(assimilatorCommand(ServerRelease::k1_6, two[i].script,
                                             static_cast<int64_t>(i + 1), {path}),
                          {{"VANTREL_RECORDS_DATABASE", db}}),
              0);
    EXPECT_EQ(rowsIn(db, result), expectedRows(good));
  }
}

// Files of two results in one call never come from BOINC; if they did, the
// result is rejected rather than the daemon stopped.
TEST(DaemonForms, FilesOfAnotherResultRejectTheResult) {
  Project project;
  project.configure("database = records.sqlite\n");
  const std::string good = readFile(sourceData("sandbox-8-cycles.txt"));
  std::string first = project.upload("vantrel_a_0", 0, good);
  std::string other = project.upload("vantrel_b_0", 1, good);
  EXPECT_EQ(project.run("../bin/vantrel-assimilator 9 " + first + " " + other), 0);
  const std::string db = project.database();
  EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM result_file"), 0);
  EXPECT_EQ(queryNumber(db,
                        "SELECT count(*) FROM result_rejected WHERE result_name = 'vantrel_a_0'"
                        " AND wu_id = 9 AND file_name = ?1",
                        {other}),
            1);
}

// What the configuration file may hold, each with the status a program
// reading it gives.
TEST(DaemonConfiguration, OnlyAPlainDatabaseLineIsTaken) {
  struct Case {
    const char* text;
    unsigned mode;
    int status;
    const char* message;  // part of the one-line error
  };
  const std::vector<Case> cases = {
      {"  database =  r.sqlite  \n", 0644, 0, ""},
      {"# comment\n\ndatabase=postgresql://vantrel@127.0.0.1:1/x\n", 0644, 3, ""},
      {"database = records.sqlite\ndatabase = other.sqlite\n", 0644, 5, "given twice"},
      {"databse = records.sqlite\n", 0644, 5, "unknown key \"databse\""},
      {"records.sqlite\n", 0644, 5, "not \"key = value\""},
      {"database =\n", 0644, 5, "without a value"},
      {"# nothing\n", 0644, 5, "no \"database = ...\" line"},
      // A password stays out of files others may read.
      {"database = postgresql://vantrel:s3cret@127.0.0.1:1/x\n", 0644, 5, "readable by others"},
      {"database = postgresql://vantrel:s3cret@127.0.0.1:1/x\n", 0600, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Project project;
    project.configure(c.text);
    std::filesystem::permissions(project.root + "/vantrel-records.conf",
                                 static_cast<std::filesystem::perms>(c.mode));
    std::string errors;
    int status = project.run("../bin/vantrel-assimilator --error 1 5", {}, &errors);
    EXPECT_EQ(status, c.status) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_EQ(errors.find("s3cret"), std::string::npos) << errors;
    if (c.status == 0) {
      EXPECT_EQ(queryNumber(project.root + "/r.sqlite", "SELECT count(*) FROM result_error"), 1);
    }
  }
}

TEST(DaemonConfiguration, UploadNamesGiveTheResultsName) {
  struct Case {
    const char* path;
    const char* result;
  };
  for (const Case& c : std::vector<Case>{
           {"/p/upload/1a/vantrel_wu_12_0", "vantrel_wu_12"},
           {"/p/upload/1a/vantrel_wu_0_r1900736033_0", "vantrel_wu_0"},  // release 1.6
           {"/p/upload/1a/vantrel_wu_0_r1900736033_12", "vantrel_wu_0"},
           {"/p/upload/1a/wu_r5_0", "wu_r5"},  // no result number before "_r"
           {"/p/upload/1a/wu_3_rx_0", "wu_3_rx"},
           {"../upload/3f/r_7_12", "r_7"},
           {"vantrel_wu_x", "vantrel_wu_x"},
           {"/p/upload/1a/name_", "name_"},
           {"_5", "_5"},
       }) {
    EXPECT_EQ(resultNameOfUpload(c.path), c.result) << c.path;
  }
}

}  // namespace
