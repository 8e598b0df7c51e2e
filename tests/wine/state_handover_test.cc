// The checkpoint and the cache handed from one build to the other in the same
// slot (the Linux build and the build this program tests: the Windows build
// under Wine in tests/wine, the aarch64 build under qemu-user in
// tests/aarch64, where the files cross from one processor architecture to
// the other): a task run by one build is killed after a few saved cycles, as a
// client stops a task without warning, and the other build resumes it there,
// in both directions. The files are one format byte for byte: what either
// build writes loads through the Linux build's own reader and saves again as
// the same bytes, and the resuming build carries on from what it found: the
// cycle after the checkpoint, the series of the running task continued
// sample by sample, the task known from the cache (no second "delai" record).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "result_file_check.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state_file_check.h"
#include "support/child_process.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"
#include "support/vantrel_program.h"

namespace {

const char kResult[] = "handover_0";

struct Handover {
  VantrelBuild first;
  VantrelBuild second;
};

void PrintTo(const Handover& handover, std::ostream* out) {
  *out << buildName(handover.first) << "_to_" << buildName(handover.second);
}

std::string handoverName(const ::testing::TestParamInfo<Handover>& info) {
  return ::testing::PrintToString(info.param);
}

CollectionState loadedCache(const std::string& path) {
  collectionState() = CollectionState();
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    loadCache(file);
    std::fclose(file);
  }
  CollectionState loaded = collectionState();
  collectionState() = CollectionState();
  return loaded;
}

// The number of samples after the descriptor (four separators) of a series.
int samples(const std::string& series) {
  int separators = 0;
  for (char c : series) separators += c == ';';
  return separators - 4;
}

class StateHandover : public ::testing::TestWithParam<Handover> {
 protected:
  void SetUp() override {
    SandboxProject project;
    // Long enough to run through the test: its series grow every cycle
    // (a reading every thousandth of the estimated life).
    SandboxJob job = sandboxJob("handover");
    job.seconds = 600;
    project.jobs.push_back(job);
    client = std::make_unique<RealClient>(project);
    ASSERT_TRUE(client->start()) << client->eventLog();
  }

  // Runs build in the slot until its checkpoint counts at least cycles and
  // the cache holds the running task's memory series, then kills it.
  // Returns the checkpoint the kill left.
  CheckpointView runUntilSaved(VantrelBuild build, int cycles) {
    int pid =
        startVantrel(build, testModeArguments(build, client->dataDir(), client->port(), 1, 60),
                     slot.path(), slot.file(std::string(buildName(build)) + ".log"));
    bool saved = waitFor(
        [&] {
          if (viewCheckpoint(slot.file("checkpoint")).cycleCounter < cycles) return false;
          return loadedCache(slot.file("cache")).consoMap.count(kResult) == 1;
        },
        90);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(saved) << buildName(build) << " saved no cycle " << cycles << ":\n"
                       << readFile(slot.file(std::string(buildName(build)) + ".log"))
                       << client->eventLog();
    return viewCheckpoint(slot.file("checkpoint"));
  }

  std::unique_ptr<RealClient> client;
  ScratchDir slot;
};

TEST_P(StateHandover, TheOtherBuildResumesFromTheSavedFiles) {
  const Handover handover = GetParam();
  ASSERT_TRUE(buildConfigured(testedBuild()));

  CheckpointView handed = runUntilSaved(handover.first, 3);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(handed.fault, "");
  ASSERT_EQ(cacheFault(slot.file("cache")), "") << "written by " << buildName(handover.first);
  const std::string handedCache = readFile(slot.file("cache"));
  const std::string handedOut = readFile(slot.file("out"));
  CollectionState before = loadedCache(slot.file("cache"));

  CheckpointView resumed = runUntilSaved(handover.second, handed.cycleCounter + 2);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(resumed.fault, "");
  EXPECT_GE(resumed.cycleStartTime, handed.cycleStartTime);
  EXPECT_EQ(cacheFault(slot.file("cache")), "") << "written by " << buildName(handover.second);

  // The result file goes on where the first build left it.
  const std::string out = readFile(slot.file("out"));
  ASSERT_EQ(out.compare(0, handedOut.size(), handedOut), 0) << out;
  ResultFileView view = viewResultFile(out);
  EXPECT_EQ(view.malformed, "") << out;
  EXPECT_EQ(cycleSequenceFault(view), "") << out;
  ASSERT_EQ(view.episodes.size(), 2u) << out;
  ASSERT_FALSE(view.episodes[1].cycles.empty()) << out;
  EXPECT_EQ(view.episodes[1].cycles.front(), handed.cycleCounter + 1) << out;
  // Known from the cache: its arrival is not recorded again.
  const std::string resumedPart = out.substr(handedOut.size());
  EXPECT_EQ(resumedPart.find(";delai;"), std::string::npos) << out;
  EXPECT_NE(handedOut.find(";delai;"), std::string::npos) << handedOut;

  // The running task's series carry on from the handed cache.
  CollectionState after = loadedCache(slot.file("cache"));
  for (TextMap CollectionState::*series :
       {&CollectionState::consoMap, &CollectionState::checkMap, &CollectionState::occupationMap}) {
    const std::string& was = (before.*series)[kResult];
    const std::string& now = (after.*series)[kResult];
    ASSERT_FALSE(was.empty()) << handedCache;
    EXPECT_EQ(now.compare(0, was.size() + 1, was + ";"), 0) << was << "\n" << now;
    EXPECT_GT(samples(now), samples(was)) << now;
  }
  EXPECT_EQ(after.delaiMap, before.delaiMap);
  EXPECT_EQ(after.resultMap[kResult], before.resultMap[kResult]);
  EXPECT_EQ(after.downloadMap[kResult], before.downloadMap[kResult]);
  EXPECT_EQ(after.lastNewWu, before.lastNewWu);
}

INSTANTIATE_TEST_SUITE_P(Builds, StateHandover,
                         ::testing::Values(Handover{VantrelBuild::kLinux, testedBuild()},
                                           Handover{testedBuild(), VantrelBuild::kLinux}),
                         handoverName);

}  // namespace
