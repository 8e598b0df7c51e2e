/*
 * Exercises how a starting task recovers its state: restoreCache() reads the cache file back,
 * while settle() decides what a fresh, resumed or completed task keeps and whether it may go
 * straight to its end. Both act on the globals collectionState and runParams, so a test fills
 * those, calls one of the two and inspects the same globals. The fake clock makes "now" an exact
 * value to compare with.
 */
#include "run/resumption.h"

#include <gtest/gtest.h>

#include <string>

#include "client/client_link.h"
#include "state/cache_text.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/run_environment.h"
#include "support/stderr_capture.h"

namespace {

class Resumption : public ::testing::Test {
 protected:
  void SetUp() override { runParams.guiRpcPort = 1; }  // nothing listens there

  void fillCarriedAndPerTask() {
    CollectionState& s = collectionState;
    s.resultMap["r"] = "d";
    s.delaiMap["r"] = "1;2";
    s.runMap["r;d"] = 2.0;
    s.activeProjects = {"P"};
    s.dlAppMap["a"] = "x";
    s.projectMap["u"] = "P";
    s.appMap["a"] = "A";
    s.platformMap["a_1"] = "p";
    s.newWuMap["P;a|A"] = 3;
  }

  RunEnvironment env_;
  FakeClock clock_;
  // Declared after clock_ because members are built in order and destroyed in reverse: the guard
  // goes before the clock it refers to.
  FakeClockGuard guard_{clock_};
};

TEST_F(Resumption, FreshTaskEmptiesOnlyThePerTaskMembers) {
  fillCarriedAndPerTask();
  EXPECT_FALSE(settle());
  const CollectionState& s = collectionState;
  EXPECT_TRUE(s.activeProjects.empty());
  EXPECT_TRUE(s.dlAppMap.empty());
  EXPECT_TRUE(s.projectMap.empty());
  EXPECT_TRUE(s.appMap.empty());
  EXPECT_TRUE(s.platformMap.empty());
  EXPECT_TRUE(s.newWuMap.empty());
  EXPECT_EQ(s.resultMap.size(), 1u);
  EXPECT_EQ(s.delaiMap.size(), 1u);
  EXPECT_EQ(s.runMap.size(), 1u);
}

// Same members as for the fresh task; only the cycle counter, 3 here, makes settle() keep the
// per-task ones.
TEST_F(Resumption, ResumedTaskEmptiesNothing) {
  fillCarriedAndPerTask();
  collectionState.CycleCounter = 3;
  EXPECT_FALSE(settle());
  EXPECT_EQ(collectionState.activeProjects.size(), 1u);
  EXPECT_EQ(collectionState.newWuMap.size(), 1u);
}

TEST_F(Resumption, NoCacheSetsTheRunTimesToNow) {
  restoreCache();
  EXPECT_EQ(collectionState.runStartTime, clock_.seconds());
  EXPECT_EQ(collectionState.lastNewWu, clock_.seconds());
}

TEST_F(Resumption, CacheKeepsItsNewWorkBoundary) {
  writeFile(env_.dir().file("cache"), "Last_new_wu\t1600000000\nResult\tr\tdesc\n");
  restoreCache();
  EXPECT_EQ(collectionState.lastNewWu, 1600000000);
  EXPECT_EQ(collectionState.resultMap["r"], "desc");
  EXPECT_EQ(collectionState.runStartTime, clock_.seconds());
}

// The cache is read back as the bytes its save wrote, on every system: a
// carriage return before a line feed and a byte 0x1a (which a text-mode read
// on Windows drops, and takes for the end of the file) stay where they are.
TEST_F(Resumption, CacheComesBackByteForByte) {
  CollectionState saved;
  saved.lastNewWu = 1600000000;
  saved.resultMap["before\x1a"] = "desc\r";
  saved.resultMap["line\r"] = "r\r";
  // Sorts after both odd keys, so its line comes last in the text and would be lost if reading
  // stopped at the 0x1a.
  saved.resultMap["z_after"] = "last";
  const std::string text = cacheText(saved);
  writeFile(env_.dir().file("cache"), text);
  restoreCache();
  EXPECT_EQ(collectionState.resultMap, saved.resultMap);
  EXPECT_EQ(cacheText(collectionState), text);
}

// With no answer from the client, settle() raises the count from 0 to 1 and returns false, so the
// task does not end at once.
TEST_F(Resumption, CompletedTaskWithUnreachableClientRunsOneMoreCycle) {
  runParams.cycleCount = 0;  // a fresh task with nothing to do
  beginCaptureStderr();
  bool final = settle();
  std::string log = endCaptureStderr();
  EXPECT_FALSE(final);
  EXPECT_EQ(runParams.cycleCount, 1);
  EXPECT_NE(log.find("Erreur reception cc_status\n"), std::string::npos) << log;
  EXPECT_EQ(lastFailedRequestTime, clock_.seconds());
}

}  // namespace
