// vantrel.exe killed through Wine inside its saves: a task observing a real
// client's running worker is started again and again in one slot, and each
// process is killed with SIGKILL (as TerminateProcess ends it) at a random
// moment within 20 ms after a scratch file of its first save (the
// checkpoint's "temp" or the cache's "cache.PID.tmp") appeared: inside the
// checkpoint's save, between the two files, inside the cache's save or just
// after it. Every kill
// must leave the cache as one complete version, the old one or a new one:
// it loads and saves again as the same bytes, and its series of the running
// task are the old version's or continue them.
//
// The kill campaign (kill_campaign_test.cc, run on vantrel.exe too) spreads
// its kills over the whole life of a process; this one aims at the saves,
// whose writes go through FlushFileBuffers and MoveFileEx on Windows.
// VANTREL_SAVE_KILL_COUNT sets the number of kills (default 40).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state_file_check.h"
#include "support/child_process.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"
#include "support/vantrel_program.h"

namespace {

namespace fs = std::filesystem;

const char kResult[] = "saved_0";

int killCount() {
  const char* text = std::getenv("VANTREL_SAVE_KILL_COUNT");
  if (text != nullptr && *text != '\0') return std::atoi(text);
  return 40;
}

// Which scratch files of a save exist in the slot.
struct Scratch {
  bool checkpoint = false;
  bool cache = false;
};

Scratch scratchIn(const std::string& slot) {
  Scratch found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(slot, error)) {
    std::string name = entry.path().filename().string();
    found.checkpoint = found.checkpoint || name == "temp";
    found.cache = found.cache || name.rfind("cache.", 0) == 0;
  }
  return found;
}

void removeScratch(const std::string& slot) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(slot, error)) {
    std::string name = entry.path().filename().string();
    if (name == "temp" || name.rfind("cache.", 0) == 0) fs::remove(entry.path(), error);
  }
}

std::string memorySeries(const std::string& cachePath) {
  collectionState() = CollectionState();
  if (FILE* file = std::fopen(cachePath.c_str(), "r")) {
    loadCache(file);
    std::fclose(file);
  }
  std::string series = collectionState().consoMap[kResult];
  collectionState() = CollectionState();
  return series;
}

TEST(CacheSaveUnderKill, EveryKillLeavesOneCompleteVersion) {
  const VantrelBuild build = testedBuild();
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  SandboxProject project;
  SandboxJob job = sandboxJob("saved");
  job.seconds = 900;  // a reading every cycle: every save is a new version
  project.jobs.push_back(job);
  RealClient client(project);
  ASSERT_TRUE(client.start()) << client.eventLog();
  ScratchDir slot;
  const std::vector<std::string> arguments =
      testModeArguments(build, client.dataDir(), client.port(), 1, 100000);

  int kills = 0, keptOld = 0, tookNew = 0, insideCacheSave = 0, unaimed = 0;
  while (kills < killCount() && !HasFailure()) {
    const std::string oldCache = fileExists(slot.file("cache")) ? readFile(slot.file("cache")) : "";
    const std::string oldSeries = memorySeries(slot.file("cache"));
    CheckpointView before = viewCheckpoint(slot.file("checkpoint"));
    // The scratch files the last kill left (a new process writes them anew
    // and never reads them) go, so that the next ones to show are its own.
    removeScratch(slot.path());

    int pid = startVantrel(build, arguments, slot.path(), slot.file("life.log"));
    // A save is under way once one of its scratch files shows; the kill
    // lands a few milliseconds later, inside it or just after it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool aimed = false;
    while (std::chrono::steady_clock::now() < deadline) {
      Scratch scratch = scratchIn(slot.path());
      if (scratch.checkpoint || scratch.cache) {
        aimed = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << readFile(slot.file("life.log"));
    ++kills;
    unaimed += !aimed;
    SCOPED_TRACE("kill " + std::to_string(kills));

    if (scratchIn(slot.path()).cache) ++insideCacheSave;
    CheckpointView after = viewCheckpoint(slot.file("checkpoint"));
    EXPECT_EQ(after.fault, "");
    if (before.present) {
      EXPECT_GE(after.cycleCounter, before.cycleCounter);
    }
    ASSERT_EQ(cacheFault(slot.file("cache")), "");
    const std::string cache = fileExists(slot.file("cache")) ? readFile(slot.file("cache")) : "";
    if (cache == oldCache) {
      ++keptOld;
      continue;
    }
    ++tookNew;
    // A new version goes on from the old one: the running task's series
    // holds the old samples and more.
    const std::string series = memorySeries(slot.file("cache"));
    if (!oldSeries.empty()) {
      EXPECT_EQ(series.compare(0, oldSeries.size() + 1, oldSeries + ";"), 0) << oldSeries << "\n"
                                                                             << series;
    }
  }
  std::cout << "cache saves killed (" << buildName(build) << " build): seed " << seed << "; "
            << kills << " kills, " << kills - unaimed << " after a save's scratch file showed; "
            << insideCacheSave << " left the cache's scratch copy (inside its save), " << keptOld
            << " left the old version, " << tookNew << " a new one" << std::endl;
  EXPECT_GT(tookNew, 0) << "no save was ever completed: " << readFile(slot.file("life.log"));
}

}  // namespace
