// The active-task pass against a real BOINC client running two tasks of a
// local project whose master URL has a scheme, a port and punctuation.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/client_link.h"
#include "host/host_records.h"
#include "host/host_values.h"
#include "observe/active_tasks.h"
#include "observe/directories.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/child_process.h"
#include "support/process_reset.h"
#include "support/real_client.h"
#include "support/stage_harness.h"
#include "support/vantrel_program.h"

namespace {

const char* const kMasterUrl = "https://127.0.0.1:8443/sand-box~1/";

// A series is a descriptor followed by ';' and a value for each sample, so three samples make
// seven separators and 7 - 4 = 3. An empty series gives -4, so a task without an entry cannot pass
// for a sampled one.
int countSamples(const std::string& series) {
  int separators = 0;
  for (char c : series) separators += c == ';';
  return separators - 4;  // the descriptor holds four separators
}

class RealClientSampling : public ::testing::Test {
 protected:
  // Only builds the client object, which the tests of the suite share; the first SetUp starts it.
  static void SetUpTestSuite() {
    SandboxProject project;
    project.masterUrl = kMasterUrl;
    SandboxApp half;
    half.name = "sbhalf";
    half.userFriendlyName = "sbhalf (sandbox)";
    // The share shows up again as "0.5 CPUs" in the resources record and as the half in the load
    // sum of 1.5.
    half.avgNcpus = 0.5;
    project.apps.push_back(half);
    SandboxJob full = sandboxJob("wu_full");
    full.seconds = 300;
    SandboxJob halfJob = sandboxJob("wu_half", "sbhalf");
    halfJob.seconds = 300;
    project.jobs = {full, halfJob};
    client = new RealClient(project);
  }
  static void TearDownTestSuite() {
    delete client;
    client = nullptr;
  }

  void SetUp() override {
    // The reset comes before the port and data directory are set, so it cannot undo them.
    resetProcessState();
    // A client already running from an earlier test has a pid and is kept; otherwise it is started
    // here.
    ASSERT_TRUE(client->pid() > 0 || client->start()) << client->eventLog();
    runParams().guiRpcPort = client->port();
    runParams().clientDataDir = client->dataDir();
    // Both tasks executing, each in its own slot.
    bool bothExecuting = waitFor(
        [&] {
          // A failed fetch counts as "not yet", so the poll goes on until its limit instead of
          // failing the test at once.
          if (fetchActiveResults() != 0) return false;
          int executing = 0;
          for (const RESULT* r : clientLink().activeResults.results)
            executing += r->active_task_state == 1;
          return executing == 2;
        },
        30);
    ASSERT_TRUE(bothExecuting) << client->eventLog();
  }

  // Reads the list left by the last fetch and asks the client nothing itself; -1 marks a name that
  // is not in it.
  int slotOf(const std::string& resultName) {
    for (const RESULT* r : clientLink().activeResults.results) {
      if (resultName == r->name) return r->slot;
    }
    return -1;
  }

  static RealClient* client;
};

RealClient* RealClientSampling::client = nullptr;

// In process, as the cycle loop calls the pass: the series grow by one sample
// per pass, and the input sizes are found in the directory the client uses.
TEST_F(RealClientSampling, PassesIdentifyCountAndSample) {
  std::string slots = client->dataDir() + "/slots";
  makeDirectories(slots + "/99");
  std::filesystem::path original = std::filesystem::current_path();
  // The working directory belongs to the whole process, so the old one is kept and put back after
  // the passes.
  std::filesystem::current_path(slots + "/99");
  ResultCapture out;
  // Set by hand, as no start-up code runs here: "cpu" opens each expected descriptor and 5 ends
  // the expected active_project text.
  hostValues().processorModel = "cpu";
  hostValues().clientCpuCount = 5;
  collectionState().cycleStartTime = 1700000000;
  cycleValues().currentTime = 1700000000;

  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_TRUE(sampleActiveTasks());
    // Both clocks move together by 60, so the passes see 1700000000, 1700000060 and 1700000120
    // whatever the real time is.
    cycleValues().currentTime += 60;
    collectionState().cycleStartTime += 60;
  }
  std::filesystem::current_path(original);
  std::string records = out.take();

  // The descriptor ends in ';' and the searches add another, so the text looked for reads "gnu;;1
  // CPUs".
  const std::string full = "cpu;Sandbox Project;sbworker|sbworker (sandbox);x86_64-pc-linux-gnu;";
  const std::string half = "cpu;Sandbox Project;sbhalf|sbhalf (sandbox);x86_64-pc-linux-gnu;";
  EXPECT_NE(records.find(";delai;Sandbox Project;sbworker|sbworker (sandbox);;"), std::string::npos)
      << records;
  EXPECT_NE(records.find(";resources;wu_full_0;" + full + ";1 CPUs\n"), std::string::npos);
  EXPECT_NE(records.find(";resources;wu_half_0;" + half + ";0.5 CPUs\n"), std::string::npos);
  EXPECT_NE(records.find(";active_project;Sandbox Project;cpu;5;"), std::string::npos);
  // Starting the search at the end of the previous record proves that the projet line follows it
  // directly.
  EXPECT_NE(records.find(";4242\nprojet;" + std::string(kMasterUrl) + ";Sandbox Project\n"),
            std::string::npos);
  // One full task and one half task give 1 + 0.5. Three passes do not add up to 4.5, so the sum
  // covers a single pass.
  EXPECT_DOUBLE_EQ(cycleValues().cpuLoadSum, 1.5);

  // The client's own files were found: the directory is named as it names it.
  EXPECT_EQ(collectionState().downloadMap["wu_full_0"],
            "Sandbox Project;sbworker|sbworker (sandbox);16.000000;");
  // In a slot, BOINC puts a small text file in place of an input, naming the real file's path.
  // That text shows which directory name the client itself chose, to compare with the computed
  // one.
  std::string link = readFile(slots + "/" + std::to_string(slotOf("wu_full_0")) + "/in");
  std::string dirName = std::filesystem::path(projectDirectory(kMasterUrl)).filename();
  EXPECT_EQ(dirName, "127.0.0.1_8443_sand-box_1");
  EXPECT_NE(link.find("/projects/" + dirName + "/"), std::string::npos) << link;

  for (const char* name : {"wu_full_0", "wu_half_0"}) {
    EXPECT_EQ(countSamples(collectionState().consoMap[name]), 3)
        << collectionState().consoMap[name];
    EXPECT_EQ(countSamples(collectionState().checkMap[name]), 3)
        << collectionState().checkMap[name];
    const std::string& occupation = collectionState().occupationMap[name];
    EXPECT_EQ(countSamples(occupation), 3) << occupation;
    // The text after the last ';' is the newest sample.
    EXPECT_NE(occupation.substr(occupation.rfind(';') + 1), "0")
        << "the task's own slot holds its files: " << occupation;
  }
  // Three passes count as 3.0 although the task has half a CPU, so the share does not weigh here.
  EXPECT_EQ(collectionState().runMap["wu_half_0;" + half], 3.0);
}

// The whole application in test mode, its working directory in a spare slot
// (the build the test program runs: tests/wine runs vantrel.exe).
TEST_F(RealClientSampling, TestModeRunWritesTheTaskRecords) {
  // A different spare slot from the 99 of the in-process test, so neither finds the other's files.
  std::string slot = client->dataDir() + "/slots/98";
  makeDirectories(slot);
  ChildResult run = runVantrel(
      testedBuild(), testModeArguments(testedBuild(), client->dataDir(), client->port(), 2, 3),
      slot, 120);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  // The program writes its records to "out" in its working directory, which is the slot passed
  // above.
  std::string records = readFile(slot + "/out");
  const std::string half = "cpu;Sandbox Project;sbhalf|sbhalf (sandbox);x86_64-pc-linux-gnu;";
  // One search across the line break also checks that p_model comes right after hostid.
  EXPECT_NE(records.find("hostid;1\np_model;cpu;5;4\n"), std::string::npos) << records;
  EXPECT_NE(records.find(";delai;Sandbox Project;sbhalf|sbhalf (sandbox);;"), std::string::npos);
  EXPECT_NE(records.find(";resources;wu_half_0;" + half + ";0.5 CPUs\n"), std::string::npos);
  EXPECT_NE(records.find(";resources;wu_full_0;"), std::string::npos);
  EXPECT_NE(records.find(";active_project;Sandbox Project;cpu;5;"), std::string::npos);
  EXPECT_NE(records.find(";4242\nprojet;" + std::string(kMasterUrl) + ";Sandbox Project\n"),
            std::string::npos)
      << records;
}

}  // namespace
