/*
 * Checks the accounting helpers against real files in scratch directories: the path made from a
 * project's master URL, the size text of a slot directory, the input bytes of a work unit, and the
 * records that announce an active project. The helpers read and fill process-wide state such as
 * runParams and collectionState, so the tests reset it before they set their own values. The input
 * size and project tests also need a client_state.xml, which must be in place before the code
 * under test asks for the client state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/client_state.h"
#include "host/host_records.h"
#include "observe/active_project.h"
#include "observe/directories.h"
#include "observe/input_size.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_server.h"
#include "support/process_reset.h"
#include "support/stage_harness.h"
#include "support/stderr_capture.h"

namespace {

struct DirectoryCase {
  const char* masterUrl;
  const char* directory;  // below {clientDataDir}/projects/
};

class ProjectDirectory : public ::testing::TestWithParam<DirectoryCase> {};

// The names the client gives its project directories (the client's own
// escaping), for the URL forms found in practice.
TEST_P(ProjectDirectory, NamesTheDirectoryAsTheClientDoes) {
  // The reset comes first because runParams is process-wide; the directory set on the next line
  // would otherwise be mixed with what an earlier test left.
  resetProcessState();
  runParams.clientDataDir = "/var/lib/boinc";
  EXPECT_EQ(projectDirectory(GetParam().masterUrl),
            std::string("/var/lib/boinc/projects/") + GetParam().directory);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ProjectDirectory,
    ::testing::Values(DirectoryCase{"http://a/b/", "a_b"},
                      DirectoryCase{"https://einstein.phys.uwm.edu/", "einstein.phys.uwm.edu"},
                      DirectoryCase{"https://host/path/", "host_path"},
                      DirectoryCase{"http://127.0.0.1:8080/sandbox/", "127.0.0.1_8080_sandbox"},
                      DirectoryCase{"http://www.worldcommunitygrid.org/",
                                    "www.worldcommunitygrid.org"},
                      DirectoryCase{"https://x.org/~boinc/a b/", "x.org__boinc_a_b"},
                      DirectoryCase{"http://a/", "a"}, DirectoryCase{"http://", ""}));

// Runs the test with its working directory in slot 3 of a scratch data
// directory, as the client runs a task.
class SlotDirectory : public ::testing::Test {
 protected:
  // The slot must exist before the process can move into it, and the old working directory must be
  // saved before the move.
  void SetUp() override {
    resetProcessState();
    makeDirectories(data.file("slots/3"));
    original = std::filesystem::current_path();
    std::filesystem::current_path(data.file("slots/3"));
  }
  // The working directory belongs to the whole process, so it is put back for later tests, and
  // before the scratch directory object is destroyed.
  void TearDown() override { std::filesystem::current_path(original); }

  ScratchDir data;
  std::filesystem::path original;
};

// Slot 5 holds 1024 + 512 = 1536 bytes, one file of them in a subdirectory, so 1.5 also proves
// that the walk goes below the top level.
TEST_F(SlotDirectory, SizesInKibiBytesAsShortestText) {
  writeTree(data.path(), "slots/5/a", std::string(1024, 'a'));
  writeTree(data.path(), "slots/5/sub/b", std::string(512, 'b'));
  writeTree(data.path(), "slots/6/big", std::string(1 << 20, 'c'));
  // A sparse file of 2 GiB: the text switches to the exponent form.
  writeTree(data.path(), "slots/7/huge", "");
  // Extending the empty file sets its length without writing 2 GiB. 2147483648 / 1024 = 2097152
  // has seven digits, and six significant digits turn it into 2.09715e+06.
  std::filesystem::resize_file(data.file("slots/7/huge"), 2147483648ULL);

  std::string text;
  ASSERT_TRUE(slotDirectorySize("5", text));
  EXPECT_EQ(text, "1.5");
  ASSERT_TRUE(slotDirectorySize("6", text));
  EXPECT_EQ(text, "1024");
  ASSERT_TRUE(slotDirectorySize("7", text));
  EXPECT_EQ(text, "2.09715e+06");
  // The string still holds the text of slot 7 here, so reading 0 shows that the call overwrote it.
  ASSERT_TRUE(slotDirectorySize("42", text)) << "a missing slot still gives a text";
  EXPECT_EQ(text, "0");
}

// The work units differ in their file lists: two files, three files, one file under a name with an
// apostrophe, and no file. The tests depend on these names and on which of the files the fixture
// creates.
const char* const kClientState = R"(<client_state>
<project>
  <master_url>http://127.0.0.1/sandbox/</master_url>
  <project_name>Sandbox</project_name>
  <hostid>42</hostid>
</project>
<workunit>
  <name>wu_shared</name>
  <file_ref><file_name>in_common</file_name></file_ref>
  <file_ref><file_name>app_data</file_name></file_ref>
</workunit>
<workunit>
  <name>wu_three</name>
  <file_ref><file_name>in_first</file_name></file_ref>
  <file_ref><file_name>in_second</file_name></file_ref>
  <file_ref><file_name>in_third</file_name></file_ref>
</workunit>
<workunit>
  <name>wu_o'brien</name>
  <file_ref><file_name>in_quote</file_name></file_ref>
</workunit>
<workunit>
  <name>wu_none</name>
</workunit>
</client_state>
)";

class InputSize : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    runParams.clientDataDir = data.path();
    writeFile(data.file("client_state.xml"), kClientState);
    project = data.file("projects/127.0.0.1_sandbox");
    makeDirectories(project);
    writeFile(project + "/in_common", std::string(100, 'x'));
    writeFile(project + "/app_data", std::string(200, 'x'));
    writeFile(project + "/in_first", std::string(10, 'x'));
    // There is no in_second beside in_first and in_third, and the failure test relies on that gap.
    writeFile(project + "/in_third", std::string(30, 'x'));
    writeFile(project + "/in_quote", std::string(7, 'x'));
    ASSERT_TRUE(loadClientState());
    // The sizes come from file lists in the state file, so a state obtained any other way ends the
    // test here.
    ASSERT_EQ(clientStateSource, ClientStateSource::kFile);
  }

  ScratchDir data;
  std::string project;
};

// The first call adds 100 + 200 = 300 and stores both sizes in fileMap under the full path. The
// second finds both paths there and adds nothing.
TEST_F(InputSize, CountsEachFileOnlyInTheFirstWorkUnitThatBringsIt) {
  double total = -1;
  ASSERT_TRUE(measureInputSize("wu_shared", project, total));
  EXPECT_EQ(total, 300.0);
  EXPECT_EQ(collectionState.fileMap[project + "/in_common"], 100.0);
  EXPECT_EQ(collectionState.fileMap[project + "/app_data"], 200.0);

  ASSERT_TRUE(measureInputSize("wu_shared", project, total));
  EXPECT_EQ(total, 0.0) << "both files already counted";
}

TEST_F(InputSize, NameWithQuoteAndWorkUnitsWithoutFiles) {
  // Starting at -1 makes a written zero distinguishable from an untouched result.
  double total = -1;
  ASSERT_TRUE(measureInputSize("wu_o'brien", project, total));
  EXPECT_EQ(total, 7.0);
  ASSERT_TRUE(measureInputSize("wu_none", project, total));
  EXPECT_EQ(total, 0.0);
  ASSERT_TRUE(measureInputSize("wu_unknown", project, total));
  EXPECT_EQ(total, 0.0);
  // Pasted into a quoted comparison, this text would add a condition that is true for whichever
  // work unit is looked at. As a plain value it matches none, and an unknown name succeeds with
  // zero.
  ASSERT_TRUE(measureInputSize("wu_three' or '1'='1", project, total));
  EXPECT_EQ(total, 0.0) << "the name is a value, never part of the query";
}

// The files are taken in listed order: in_first is counted, in_second cannot be measured, and
// in_third is not reached. After in_second appears, the retry gives 20 + 30 = 50 and not 60, since
// in_first stays in fileMap.
TEST_F(InputSize, FailureOnTheSecondFileKeepsTheFirstCounted) {
  double total = -1;
  beginCaptureStderr();
  EXPECT_FALSE(measureInputSize("wu_three", project, total));
  std::string log = endCaptureStderr();
  EXPECT_NE(log.find(" Erreur assignation taille wu\n"), std::string::npos) << log;
  EXPECT_EQ(collectionState.fileMap.count(project + "/in_first"), 1u);
  EXPECT_EQ(collectionState.fileMap.count(project + "/in_third"), 0u) << "stops at the failure";

  writeFile(project + "/in_second", std::string(20, 'x'));
  ASSERT_TRUE(measureInputSize("wu_three", project, total));
  EXPECT_EQ(total, 50.0) << "the first file was counted by the failed attempt";
}

class ActiveProject : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    clock.counterStep = 2500;
    // Ten times this ratio is 2394.9, and the record shows 2394, so the fraction is cut and not
    // rounded.
    clock.timeStampPerCounterTick = 239.49;  // 2394 MHz
    runParams.clientDataDir = data.path();
    writeFile(data.file("client_state.xml"), kClientState);
    processorModel = "Ryzen";
    collectionState.cycleStartTime = 1700000000;
  }

  FakeClock clock;
  // Declared after the clock it refers to, so it is destroyed before it.
  FakeClockGuard guard{clock};
  ScratchDir data;
  ResultCapture out;
};

// The second call succeeds but writes nothing, because the name is already in activeProjects. The
// final 42 in the first record is the hostid of the project in kClientState.
TEST_F(ActiveProject, WrittenOncePerProject) {
  clientCpuCount = 16;
  EXPECT_TRUE(registerActiveProject("Sandbox", "http://127.0.0.1/sandbox/"));
  EXPECT_TRUE(registerActiveProject("Sandbox", "http://127.0.0.1/sandbox/"));
  EXPECT_EQ(out.take(),
            "1700000000;active_project;Sandbox;Ryzen;16;2394;42\n"
            "projet;http://127.0.0.1/sandbox/;Sandbox\n");
  EXPECT_EQ(collectionState.activeProjects, std::vector<std::string>{"Sandbox"});
}

TEST_F(ActiveProject, UnavailableClientStateRegistersNothing) {
  // Both sources have to fail: the state file is removed, and the RPC port is one where nobody
  // listens.
  std::remove(data.file("client_state.xml").c_str());
  runParams.guiRpcPort = unusedLoopbackPort();
  beginCaptureStderr();
  EXPECT_FALSE(registerActiveProject("Sandbox", "http://127.0.0.1/sandbox/"));
  endCaptureStderr();
  EXPECT_EQ(out.take(), "");
  EXPECT_TRUE(collectionState.activeProjects.empty());
}

}  // namespace
