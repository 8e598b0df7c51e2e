// Whether a run goes on after its last cycle (and at start-up of a completed
// task), against a fake client whose status the tests script.
#include "run/status_check.h"

#include <gtest/gtest.h>

#include <string>

#include "client/client_link.h"
#include "run/cycle_loop.h"
#include "run/cycle_stages.h"
#include "run/resumption.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_server.h"
#include "support/run_environment.h"
#include "support/stderr_capture.h"

namespace {

std::string ccStatus(int networkSuspendReason) {
  std::string reply = readTestData("rpc/get_cc_status.xml");
  std::string from = "<network_suspend_reason>0</network_suspend_reason>";
  // Swaps the single element in the recorded reply and leaves the rest as it is. The recording
  // must hold the element with value 0: otherwise find gives npos and replace throws
  // std::out_of_range, so the test fails instead of running on an unchanged reply.
  reply.replace(reply.find(from), from.size(),
                "<network_suspend_reason>" + std::to_string(networkSuspendReason) +
                    "</network_suspend_reason>");
  return reply;
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The scripted world: at the start of cycle N the client's network resumes, or
// the run map loses its entry.
FakeRpcServer* server = nullptr;
// Cycles are numbered from 1 when the sampling stage runs, so 0 matches none and leaves the event
// switched off.
int resumeAtCycle = 0;
int dropRunAtCycle = 0;

class StatusCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stage lambdas below capture nothing, so they reach this fixture's server through the
    // global pointer.
    server = &server_;
    resumeAtCycle = dropRunAtCycle = 0;
    runParams.guiRpcPort = server_.port();
    runParams.cycleLength = 0;
    server_.reply("get_cc_status", ccStatus(0));
    // The stages become stubs, leaving the scripted status and the run map as what decides whether
    // a cycle is added.
    cycleStages.hostStage = [] { return false; };
    cycleStages.correctionFactor = [] {};
    cycleStages.sampleActiveTasks = [] {
      int cycle = collectionState.CycleCounter;
      if (cycle == resumeAtCycle) server->reply("get_cc_status", ccStatus(0));
      if (cycle == dropRunAtCycle) collectionState.runMap.clear();
      return true;
    };
    cycleStages.accountFinishedWork = [] {};
  }
  // Cleared while server_ still exists, so the global pointer does not outlive the fixture.
  void TearDown() override { server = nullptr; }

  RunEnvironment env_;
  FakeClock clock_;
  FakeClockGuard guard_{clock_};
  FakeRpcServer server_;
};

// The count starts at 2. The checks after cycles 2 and 3 find the network suspended and raise it
// to 3, then 4; cycle 4 restores the network, so the check after it ends the run. Hence two log
// lines, and no failed request since the client answered each time.
TEST_F(StatusCheck, SuspendedNetworkAddsOneCycleAtATime) {
  runParams.cycleCount = 2;
  server_.reply("get_cc_status", ccStatus(1));
  resumeAtCycle = 4;
  beginCaptureStderr();
  runCycleLoop();
  std::string log = endCaptureStderr();
  EXPECT_EQ(collectionState.CycleCounter, 4);
  EXPECT_EQ(runParams.cycleCount, 4);
  EXPECT_EQ(countOf(log, "Activite reseau suspendue\n"), 2) << log;
  EXPECT_EQ(lastFailedRequestTime, 0);
}

// The checks after cycles 1 and 2 see only the task's own entry and add a cycle each. Cycle 3
// empties the run map, which adds none.
TEST_F(StatusCheck, OnlyOwnTaskRunningAddsCyclesUntilAnotherRuns) {
  runParams.cycleCount = 1;
  collectionState.runMap["vantrel_1;d"] = 1.0;
  dropRunAtCycle = 3;
  beginCaptureStderr();
  runCycleLoop();
  std::string log = endCaptureStderr();
  EXPECT_EQ(collectionState.CycleCounter, 3);
  EXPECT_EQ(countOf(log, "Aucun projet actif\n"), 2) << log;
}

// Unlike settle() on a completed task, the loop adds no cycle when the client cannot be reached:
// the count stays at 2 even though the run map alone would have extended it.
TEST_F(StatusCheck, UnreachableClientEndsTheRun) {
  runParams.cycleCount = 2;
  collectionState.runMap["vantrel_1;d"] = 1.0;  // would add a cycle if the client answered
  runParams.guiRpcPort = unusedLoopbackPort();
  beginCaptureStderr();
  runCycleLoop();
  std::string log = endCaptureStderr();
  EXPECT_EQ(collectionState.CycleCounter, 2);
  EXPECT_EQ(runParams.cycleCount, 2);
  EXPECT_EQ(countOf(log, "Erreur reception cc_status\n"), 1) << log;
  EXPECT_EQ(lastFailedRequestTime, clock_.seconds());
}

TEST_F(StatusCheck, CompletedTaskGoesStraightToTheEndWhenTheClientIsIdle) {
  runParams.cycleCount = 0;
  EXPECT_TRUE(settle());
  EXPECT_EQ(runParams.cycleCount, 0);
  EXPECT_EQ(server_.requestCount("get_cc_status"), 1);
}

// Five cycles of five are done, yet the suspended network makes settle() return false and raise
// the count to 6.
TEST_F(StatusCheck, CompletedTaskRunsOneMoreCycleWhileTheNetworkIsSuspended) {
  collectionState.CycleCounter = 5;
  runParams.cycleCount = 5;
  server_.reply("get_cc_status", ccStatus(1));
  EXPECT_FALSE(settle());
  EXPECT_EQ(runParams.cycleCount, 6);
}

}  // namespace
