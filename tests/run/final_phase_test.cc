/*
 * Checks what closeRun does with the collected state when a run ends. Each test fills the global
 * collectionState and cycleValues, calls closeRun once, then reads the result file, the maps or
 * the saved cache. Closing scans for new work, writes download, run and active-task records,
 * empties the runs, drops input files that no longer exist and saves the cache. The runs have to
 * be emptied before the save, or the cache would carry them into the next task.
 */
#include "run/final_phase.h"

#include <gtest/gtest.h>

#include <string>

#include "run/cycle_stages.h"
#include "run/resumption.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/run_environment.h"

namespace {

// Lives outside the fixture because the stage lambda captures nothing; SetUp resets it for each
// test.
int newWorkScans = 0;

class FinalPhase : public ::testing::Test {
 protected:
  void SetUp() override {
    newWorkScans = 0;
    cycleStages().detectNewWork = [] {
      ++newWorkScans;
      return 0;
    };
    // Becomes the leading time stamp of the download and run records; active-task records carry
    // none.
    collectionState().cycleStartTime = 1700000060;
  }
  RunEnvironment env_;
};

TEST_F(FinalPhase, WritesClosingRecordsInOrder) {
  CollectionState& s = collectionState();
  // Inserted before "alpha" but written after it: the records follow key order, not insertion
  // order.
  s.dlAppMap["worker"] = "Sandbox;worker|Worker app;1234.000000";
  s.dlAppMap["alpha"] = "Sandbox;alpha|Alpha;10.000000";
  s.runMap["r1;cpu|Sandbox|worker|Worker app;x86_64-pc-linux-gnu;"] = 179.6;
  // Has no entry in resourcesMap, so its record ends after the weight, while r1 gets "1 CPUs" as a
  // last field. Weights are cut, not rounded: 179.6 is written as 179 and 3.2 as 3.
  s.runMap["r2;cpu|Sandbox|worker|Worker app;x86_64-pc-linux-gnu;"] = 3.2;
  cycleValues().resourcesMap["r1;cpu|Sandbox|worker|Worker app;x86_64-pc-linux-gnu;"] = "1 CPUs";
  cycleValues().activeTaskList = {"cpu|Sandbox|worker|Worker app;x86_64-pc-linux-gnu;;1 CPUs",
                                  "second"};

  closeRun();

  EXPECT_EQ(newWorkScans, 1);
  EXPECT_EQ(env_.resultText(),
            "1700000060;Dl_app;Sandbox;alpha|Alpha;10.000000;\n"
            "1700000060;Dl_app;Sandbox;worker|Worker app;1234.000000;\n"
            "1700000060;run;r1;cpu|Sandbox|worker|Worker app;x86_64-pc-linux-gnu;;179;1 CPUs\n"
            "1700000060;run;r2;cpu|Sandbox|worker|Worker app;x86_64-pc-linux-gnu;;3\n"
            "Activetask\tcpu|Sandbox|worker|Worker app;x86_64-pc-linux-gnu;;1 CPUs\n"
            "Activetask\tsecond\n");
  EXPECT_TRUE(s.runMap.empty());
  EXPECT_EQ(s.dlAppMap.size(), 2u) << "downloads stay for the cache";
}

// Run weights from a damaged cache reach the closing records as decimal text
// reads them, truncated and bounded to the record's integer as the
// accounting of a finished result bounds them.
TEST_F(FinalPhase, RunWeightsFromADamagedCacheAreReadAndBoundedLikeTheAccounting) {
  // "0x1p4" gives 0 because decimal reading stops at the x, and "nan" and "inf" give 0 as well.
  // 1e300 and -1e300 stop at the two ends of a 32-bit integer, and 41.99 loses its fraction.
  writeFile(env_.dir().file("cache"),
            "Run\trk\tnan\nRun\trh\t0x1p4\nRun\tri\tinf\nRun\trb\t1e300\n"
            "Run\trn\t-1e300\nRun\trw\t41.99\n");
  restoreCache();
  // Set again after restoreCache, so the expected stamp does not depend on what the restore leaves
  // in the state.
  collectionState().cycleStartTime = 1700000060;

  closeRun();

  EXPECT_EQ(env_.resultText(),
            "1700000060;run;rb;2147483647\n"
            "1700000060;run;rh;0\n"
            "1700000060;run;ri;0\n"
            "1700000060;run;rk;0\n"
            "1700000060;run;rn;-2147483648\n"
            "1700000060;run;rw;41\n");
}

TEST_F(FinalPhase, EmptyStateWritesNothingButTheNewWorkScan) {
  closeRun();
  EXPECT_EQ(newWorkScans, 1);
  EXPECT_EQ(env_.resultText(), "");
}

TEST_F(FinalPhase, PrunesVanishedInputFilesAndSavesACacheWithoutRuns) {
  CollectionState& s = collectionState();
  writeFile(env_.dir().file("kept"), "x");
  s.fileMap[env_.dir().file("kept")] = 1;
  s.fileMap[env_.dir().file("gone")] = 2;
  s.runMap["r;d"] = 4.0;
  closeRun();
  EXPECT_EQ(s.fileMap.count(env_.dir().file("kept")), 1u);
  EXPECT_EQ(s.fileMap.count(env_.dir().file("gone")), 0u);
  std::string cache = readFile(env_.dir().file("cache"));
  EXPECT_NE(cache.find("Last_new_wu"), std::string::npos) << "the state was saved";
  EXPECT_EQ(cache.find("\nRun\t"), std::string::npos) << cache;
  EXPECT_NE(cache.find("File\t" + env_.dir().file("kept") + "\t1.000000\n"), std::string::npos)
      << cache;
  EXPECT_EQ(cache.find("gone"), std::string::npos) << cache;
}

}  // namespace
