// The cycle loop's schedule and the poll between cycles, on the fake clock,
// with scripted stages standing in for the client-facing ones.
#include "run/cycle_loop.h"

#include <boinc_api.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "host/host_values.h"
#include "observe/output_files.h"
#include "output/result_writer.h"
#include "run/cycle_stages.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/run_environment.h"

namespace {

// What the scripted stages do and saw. One instance per test.
struct StageScript {
  // Not owned: points at the fixture's clock, so a stage can make time pass in the middle of a
  // cycle.
  FakeClock* clock = nullptr;
  long long stageSeconds = 0;          // time the active-task pass takes
  // False makes the loop skip accountFinishedWork for that cycle; the cycle itself still ends and
  // counts.
  bool activeRequestOk = true;         // what sampleActiveTasks reports
  bool hostIdZero = false;             // the host stage finds no host id
  // 0 lets the sweep forget the result's directory and file sizes; -1 makes it keep them, so a
  // later sweep hands the result over again.
  int completeResult = 0;              // what completeFinishedResult returns
  std::vector<long long> cycleStarts;  // collectionState().cycleStartTime at each pass
  int hostStages = 0;
  int finishedPasses = 0;
  std::vector<std::string> completed;
  std::vector<double> fractions;
};
// The stage lambdas capture nothing and reach the running test's script through this pointer.
// SetUp sets it and TearDown clears it, so the stages may run only between the two.
StageScript* script = nullptr;

CycleStages scriptedStages() {
  CycleStages stages;
  stages.hostStage = [] {
    ++script->hostStages;
    hostValues().processorModel = "cpu";
    // The stored id and the return value agree: id 0 goes with true, which makes the loop end the
    // cycle before any task stage.
    hostValues().hostIdSeen = script->hostIdZero ? 0 : 5;
    return script->hostIdZero;
  };
  stages.correctionFactor = [] {};
  stages.sampleActiveTasks = [] {
    // Sampled before the clock moves, though advancing the clock would not alter it: the tests
    // compare these start times to measure the distance between cycles.
    script->cycleStarts.push_back(collectionState().cycleStartTime);
    script->clock->advanceSeconds(script->stageSeconds);
    return script->activeRequestOk;
  };
  stages.accountFinishedWork = [] {
    ++script->finishedPasses;
    // Reads the fraction as it stands in the middle of the cycle, before the loop reports the one
    // for this cycle.
    script->fractions.push_back(boinc_get_fraction_done());
  };
  stages.completeFinishedResult = [](std::string name) {
    script->completed.push_back(name);
    return script->completeResult;
  };
  stages.detectNewWork = [] { return 0; };
  return stages;
}

// Runs the real loop with the scripted stages. The state, parameters and stages are reached
// through global accessors, so a test sets them up before calling runCycleLoop and reads them back
// afterwards.
class CycleLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    script_.clock = &clock_;
    script = &script_;
    cycleStages() = scriptedStages();
    runParams().guiRpcPort = 1;  // nothing listens: the end-of-run check finds no client
  }
  void TearDown() override { script = nullptr; }

  // The time at which the fake clock begins; the tests express their schedules relative to it.
  long long start() const { return 1700000000LL; }
  // Counts only sleeps of exactly 1000 ms, the step of the poll between cycles. A single long
  // wait, such as the 40000 ms of a resumed task, is not counted.
  int pollSleeps() const {
    int n = 0;
    for (long long ms : clock_.sleeps) n += ms == 1000;
    return n;
  }

  RunEnvironment env_;
  FakeClock clock_;
  // Declared after clock_ because it holds on to it: members are destroyed in reverse order, so
  // the guard goes before the clock it refers to.
  FakeClockGuard guard_{clock_};
  StageScript script_;
};

TEST_F(CycleLoop, FreshTaskStartsItsFirstCycleAtOnce) {
  runParams().cycleCount = 1;
  // Puts a line in the result file ahead of the loop, to show that the first cycle's marker comes
  // directly after what was already there. The dot in the pattern stops at a newline, so the
  // captured group is exactly one line.
  resultWriterAppendText(resultFile(), "Credit_cycle;7.000000;1\n");
  runCycleLoop();
  ASSERT_EQ(script_.cycleStarts.size(), 1u);
  EXPECT_EQ(script_.cycleStarts[0], start());
  std::string text = env_.resultText();
  std::smatch match;
  ASSERT_TRUE(std::regex_search(text, match, std::regex("^Credit_cycle;7.000000;1\n(.*)\n")));
  EXPECT_TRUE(std::regex_match(match[1].str(), std::regex(R"(\d\d:\d\d:\d\d \(\d+\): cycle1)")))
      << match[1];
}

TEST_F(CycleLoop, PollsOnceASecondUntilTheNextCycleIsDue) {
  runParams().cycleLength = 60;
  runParams().cycleCount = 2;
  // The stage uses 5 of the 60 seconds, which leaves 55 one-second polls per cycle. The last cycle
  // is polled to its end too, hence twice 55.
  script_.stageSeconds = 5;
  runCycleLoop();
  ASSERT_EQ(script_.cycleStarts.size(), 2u);
  EXPECT_EQ(script_.cycleStarts[1] - script_.cycleStarts[0], 60);
  // Each cycle sweeps at seconds 5..59, each sweep followed by a one-second
  // sleep (the bound is tested on the time sampled before the sleep), so the
  // next cycle is due right when the poll ends: no other sleep.
  EXPECT_EQ(clock_.sleeps.size(), 2u * 55u);
  EXPECT_EQ(pollSleeps(), 2 * 55);
}

TEST_F(CycleLoop, CycleLengthOneNeverSweeps) {
  runParams().cycleLength = 1;
  runParams().cycleCount = 3;
  collectionState().resultMap["r"] = "d";
  collectionState().dirMap["r"] = env_.dir().path();
  // Bait for a sweep: with the result and its directory known, a single sweep would find these ten
  // bytes and enter them in pendingUploadMap. An empty map therefore proves that none ran.
  writeFile(env_.dir().file("r_0"), std::string(10, 'x'));
  runCycleLoop();
  EXPECT_TRUE(cycleValues().pendingUploadMap.empty()) << "a sweep ran";
  ASSERT_EQ(script_.cycleStarts.size(), 3u);
  EXPECT_EQ(script_.cycleStarts[1] - script_.cycleStarts[0], 1);
  EXPECT_EQ(script_.cycleStarts[2] - script_.cycleStarts[1], 1);
}

TEST_F(CycleLoop, ZeroOrNegativeLengthRunsCyclesBackToBack) {
  for (int length : {0, -5}) {
    script_.cycleStarts.clear();
    clock_.sleeps.clear();
    // The first round leaves CycleCounter at the cycle count. Without a fresh state the second
    // length would begin as a finished task and run no cycle.
    collectionState() = CollectionState();
    runParams().cycleLength = length;
    runParams().cycleCount = 4;
    runCycleLoop();
    EXPECT_EQ(script_.cycleStarts.size(), 4u) << length;
    // Only the end-of-run check's request spacing may wait, never the loop.
    EXPECT_EQ(pollSleeps(), 0) << length;
  }
}

TEST_F(CycleLoop, ResumedTaskKeepsItsSchedule) {
  runParams().cycleLength = 60;
  runParams().cycleCount = 2;
  collectionState().CycleCounter = 1;
  // The interrupted cycle began 20 seconds ago and lasts 60, so the next is due at start - 20 + 60
  // = start + 40. With one of two cycles already counted, only one more runs.
  collectionState().cycleStartTime = start() - 20;
  runCycleLoop();
  ASSERT_EQ(script_.cycleStarts.size(), 1u);
  EXPECT_EQ(script_.cycleStarts[0], start() + 40);
  ASSERT_FALSE(clock_.sleeps.empty());
  EXPECT_EQ(clock_.sleeps[0], 40000) << "one sleep for the whole remaining time";
  EXPECT_EQ(collectionState().CycleCounter, 2);
}

TEST_F(CycleLoop, ResumedTaskPastItsDueTimeStartsAtOnce) {
  runParams().cycleLength = 60;
  runParams().cycleCount = 2;
  collectionState().CycleCounter = 1;
  // The next cycle was due at start - 100 + 60 = start - 40. The loop takes the present time as
  // the new start and does not try to catch up on the 40 lost seconds.
  collectionState().cycleStartTime = start() - 100;
  runCycleLoop();
  ASSERT_EQ(script_.cycleStarts.size(), 1u);
  EXPECT_EQ(script_.cycleStarts[0], start());
}

TEST_F(CycleLoop, ReportsFractionDoneOfCycleOverCountPlusOne) {
  runParams().cycleLength = 0;
  runParams().cycleCount = 180;
  runCycleLoop();
  ASSERT_EQ(script_.finishedPasses, 180);
  // accountFinishedWork runs before the end of its cycle: it sees the value
  // the previous cycle reported.
  EXPECT_DOUBLE_EQ(script_.fractions[1], 1.0 / 181.0);
  // The divisor is the count plus one, so the last cycle of 180 reports 180/181 and the loop alone
  // does not bring the fraction to 1.
  EXPECT_DOUBLE_EQ(boinc_get_fraction_done(), 180.0 / 181.0);
}

TEST_F(CycleLoop, FailedActiveRequestSkipsFinishedWorkButEndsTheCycle) {
  runParams().cycleLength = 0;
  runParams().cycleCount = 2;
  script_.activeRequestOk = false;
  resultWriterAppendText(resultFile(), "before\n");
  runCycleLoop();
  EXPECT_EQ(script_.finishedPasses, 0);
  EXPECT_EQ(collectionState().CycleCounter, 2);
  EXPECT_DOUBLE_EQ(boinc_get_fraction_done(), 2.0 / 3.0);
  // Reads the file on disk directly, so the marker of the last cycle must have been written out by
  // the time the loop returns, even though both cycles took the failure path.
  EXPECT_NE(readFile(env_.dir().file("out")).find("cycle2"), std::string::npos) << "flushed";
}

TEST_F(CycleLoop, HostIdZeroWritesOnlyCycleLinesAndStillEnds) {
  runParams().testMode = false;
  runParams().cycleLength = 10;
  runParams().cycleCount = 3;
  script_.hostIdZero = true;
  runCycleLoop();
  EXPECT_EQ(script_.hostStages, 3) << "the host stage runs again every cycle";
  EXPECT_TRUE(script_.cycleStarts.empty()) << "no task stage runs";
  std::string text = env_.resultText();
  // The pattern must match the whole text, so any record other than the three cycle markers fails
  // the test.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"((\d\d:\d\d:\d\d \(\d+\): cycle\d\n){3})")))
      << text;
  EXPECT_FALSE(fileExists(env_.dir().file("checkpoint"))) << "no checkpoint from such cycles";
  // The early end restarts the cycle's clock: cycles stay cycleLength apart.
  EXPECT_EQ(pollSleeps(), 0);
}

// ---- the sweep between cycles ----------------------------------------------

class OutputSweep : public CycleLoop {
 protected:
  void SetUp() override {
    // The base set-up comes first, as it installs the stages whose completeFinishedResult each
    // test passes to the sweep. The result "r" needs an entry in both maps to be swept; its output
    // files are named r_0, r_1 and so on.
    CycleLoop::SetUp();
    dir_ = env_.dir().path();
    collectionState().resultMap["r"] = "descriptor";
    collectionState().dirMap["r"] = dir_;
  }
  std::string dir_;
};

TEST_F(OutputSweep, FollowsOutputFilesAndFindsTheNextOne) {
  writeFile(dir_ + "/r_0", std::string(100, 'x'));
  sweepOutputFiles(cycleStages().completeFinishedResult);
  // The sum of the sizes of the result's files, kept as text with six decimals: 100 bytes now,
  // then 100 + 50 once r_1 exists.
  EXPECT_EQ(cycleValues().pendingUploadMap["r"], "100.000000");
  EXPECT_EQ(collectionState().nbFileResultMap["r"], 1);
  EXPECT_DOUBLE_EQ(collectionState().sizeFileResultMap["r_0"], 100.0);

  writeFile(dir_ + "/r_1", std::string(50, 'y'));  // probed one past the known count
  sweepOutputFiles(cycleStages().completeFinishedResult);
  EXPECT_EQ(cycleValues().pendingUploadMap["r"], "150.000000");
  EXPECT_EQ(collectionState().nbFileResultMap["r"], 2);
}

TEST_F(OutputSweep, GoneFilesHandTheResultToTheAccounting) {
  writeFile(dir_ + "/r_0", std::string(100, 'x'));
  sweepOutputFiles(cycleStages().completeFinishedResult);
  // The file was seen by the first sweep and is now missing, which is what marks the result as
  // ready for accounting. A file never seen would not do so.
  std::remove((dir_ + "/r_0").c_str());
  script_.completeResult = -1;  // client state unavailable: nothing erased
  sweepOutputFiles(cycleStages().completeFinishedResult);
  EXPECT_EQ(script_.completed, std::vector<std::string>{"r"});
  EXPECT_EQ(collectionState().dirMap.count("r"), 1u);
  EXPECT_EQ(collectionState().sizeFileResultMap.count("r_0"), 1u);

  script_.completeResult = 0;
  // The entries kept after the failure let this sweep offer the same result again, hence two
  // completions. Success then erases its directory, file sizes and file count.
  sweepOutputFiles(cycleStages().completeFinishedResult);
  EXPECT_EQ(script_.completed.size(), 2u);
  EXPECT_EQ(collectionState().dirMap.count("r"), 0u);
  EXPECT_EQ(collectionState().sizeFileResultMap.count("r_0"), 0u);
  EXPECT_EQ(collectionState().nbFileResultMap.count("r"), 0u);
  EXPECT_EQ(collectionState().resultMap.count("r"), 1u) << "the result itself stays";

  sweepOutputFiles(cycleStages().completeFinishedResult);
  EXPECT_EQ(script_.completed.size(), 2u) << "later sweeps skip it";
}

TEST_F(OutputSweep, ResultWithoutDirectoryOrOutputIsLeftAlone) {
  collectionState().dirMap.erase("r");
  // The file does exist here, so only the missing directory entry can keep the sweep from counting
  // it.
  writeFile(dir_ + "/r_0", "x");
  sweepOutputFiles(cycleStages().completeFinishedResult);
  EXPECT_TRUE(cycleValues().pendingUploadMap.empty());
  EXPECT_EQ(collectionState().nbFileResultMap.count("r"), 0u);

  collectionState().dirMap["r"] = dir_ + "/nothing-here";
  sweepOutputFiles(cycleStages().completeFinishedResult);
  EXPECT_TRUE(script_.completed.empty()) << "no output file seen yet: nothing to account";
  EXPECT_EQ(collectionState().nbFileResultMap["r"], 0);
}

}  // namespace
