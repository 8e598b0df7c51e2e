// Kill campaign: the vantrel program, observing a real BOINC client whose
// worker tasks start and finish meanwhile, is killed with SIGKILL at random
// moments and started again each time, as the client does with a task it
// stops without warning. After every kill the files it leaves must be sound:
//
// - the checkpoint and the cache each load (through the product's own
//   loadCheckpoint and loadCache) as one complete save;
// - the result file keeps every record flushed before the kill (the content
//   seen after a kill is the prefix of the content after the next one), and
//   holds whole records of known forms only;
// - cycle numbers never go back and never skip a counted cycle: a process
//   resumes with the cycle after its checkpoint, so a cycle cut by the kill
//   before its checkpoint is run again under the same number.
//
// Two things are allowed by design and are not faults. A process killed
// before its first checkpoint leaves a task that starts afresh, and a fresh
// task creates its result file anew: what is dropped is the header and at
// most the uncounted cycle 1, which the next process runs again. And the
// records a re-run cycle had flushed before the kill stay, so the re-run
// writes them a second time under the same cycle number.
//
// Tasks of a few short cycles follow one another in the same slot directory,
// sharing the cache as the tasks of a project do; a task whose process ends
// by itself is checked whole and the next one starts. The last task runs to
// its end without a kill, and one more task then accounts whatever the last
// left in the cache, so that every result the campaign saw identified has
// been accounted at least once.
//
// VANTREL_KILL_SEED replays a campaign's random choices (kill delays, cycle
// lengths); VANTREL_KILL_COUNT sets the number of kills (default 200, 60 for
// vantrel.exe, whose every start under Wine takes the better part of a
// second, and for the aarch64 build under qemu-user). The moments reached
// inside the program still depend on the machine's timing. tests/wine runs
// the same campaign on vantrel.exe, killed through Wine: SIGKILL on its
// process ends it as TerminateProcess would; tests/aarch64 on the aarch64
// build, killed with its qemu-user process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <pugixml.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "result_file_check.h"
#include "state_file_check.h"
#include "support/child_process.h"
#include "support/project_server.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"
#include "support/vantrel_program.h"

namespace {

const int kWorkerJobs = 8;

unsigned long long campaignSeed() {
  const char* text = std::getenv("VANTREL_KILL_SEED");
  if (text != nullptr && *text != '\0') return std::strtoull(text, nullptr, 10);
  return static_cast<unsigned long long>(
      std::chrono::system_clock::now().time_since_epoch().count() % 1000000007);
}

int campaignKills() {
  const char* text = std::getenv("VANTREL_KILL_COUNT");
  if (text != nullptr && *text != '\0') return std::atoi(text);
  return testedBuild() == VantrelBuild::kLinux ? 200 : 60;
}

struct TaskShape {
  int cycleLength = 1;
  int cycleCount = 8;
};

struct Figures {
  int kills = 0;
  int aimedAtCycle = 0;  // kills timed from a cycle's marker line
  int beforeFirstSave = 0;
  int insideCycle = 0;  // the last cycle begun was not yet saved: it runs again
  int betweenCycles = 0;
  // Between the extra cycles the client's state adds after the planned ones
  // (one worker only seen running), or in the final phase.
  int afterLastCycle = 0;
  int tasksCompleted = 0;
  int cyclesCounted = 0;  // the final CycleCounter of every task, summed
  int cycleMarkers = 0;   // cycle lines in the result files, re-runs included
  int resultsAccounted = 0;
  int resultsAccountedTwice = 0;
};

// Waits for a started child; SIGKILLs it first when it is still running.
int killAndReap(int pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// The client's results that have left execution (state 3 and above).
int finishedResults(const std::string& dataDir) {
  pugi::xml_document state;
  if (!state.load_file((dataDir + "/client_state.xml").c_str())) return -1;
  int finished = 0;
  for (pugi::xml_node result : state.child("client_state").children("result")) {
    if (std::atoi(result.child_value("state")) >= 3) ++finished;
  }
  return finished;
}

std::string workUnitOf(const std::string& result) {
  size_t cut = result.rfind('_');
  return cut == std::string::npos ? result : result.substr(0, cut);
}

class KillCampaign : public ::testing::Test {
 protected:
  std::vector<std::string> arguments(const TaskShape& shape) const {
    return testModeArguments(testedBuild(), client->dataDir(), client->port(), shape.cycleLength,
                             shape.cycleCount);
  }

  void startNewTask() {
    for (const char* name : {"checkpoint", "out", "boinc_finish_called", "temp"}) {
      std::remove(slot.file(name).c_str());
    }
  }

  // A result file whose task ended by itself: whole, every planned cycle.
  void checkCompletedTask(const std::string& text, const TaskShape& shape) {
    ResultFileView view = viewResultFile(text);
    EXPECT_EQ(view.malformed, "") << text;
    EXPECT_EQ(cycleSequenceFault(view), "") << text;
    std::set<int> cycles(view.cycles.begin(), view.cycles.end());
    for (int n = 1; n <= shape.cycleCount; ++n) EXPECT_EQ(cycles.count(n), 1u) << n << text;
    CheckpointView checkpoint = viewCheckpoint(slot.file("checkpoint"));
    EXPECT_EQ(checkpoint.fault, "");
    EXPECT_GE(checkpoint.cycleCounter, shape.cycleCount);
    figures.cyclesCounted += checkpoint.cycleCounter;
    figures.cycleMarkers += static_cast<int>(view.cycles.size());
    taskFiles.push_back(text);
  }

  // What a kill left, against what was there when the process started.
  void checkAfterKill(const CheckpointView& before, const std::string& previous,
                      const TaskShape& shape) {
    std::string text = readFile(slot.file("out"));
    ResultFileView view = viewResultFile(text);
    ResultFileView earlier = viewResultFile(previous);
    size_t firstNewEpisode = 0;
    if (before.present) {
      EXPECT_EQ(text.compare(0, previous.size(), previous), 0)
          << "records flushed before the kill are missing\nbefore:\n"
          << previous << "\nafter:\n"
          << text;
      firstNewEpisode = earlier.episodes.size();
    } else {
      // A task not yet saved starts afresh; it may drop only cycle 1.
      for (int n : earlier.cycles) EXPECT_EQ(n, 1) << previous;
    }
    EXPECT_EQ(view.malformed, "") << text;
    EXPECT_EQ(cycleSequenceFault(view), "") << text;
    if (view.episodes.size() > firstNewEpisode && !view.episodes[firstNewEpisode].cycles.empty()) {
      EXPECT_EQ(view.episodes[firstNewEpisode].cycles.front(),
                (before.present ? before.cycleCounter : 0) + 1)
          << "the process did not resume after its checkpoint\n"
          << text;
    }

    CheckpointView after = viewCheckpoint(slot.file("checkpoint"));
    EXPECT_EQ(after.fault, "");
    EXPECT_EQ(cacheFault(slot.file("cache")), "");
    int lastMarker = view.cycles.empty() ? 0 : view.cycles.back();
    if (before.present) {
      EXPECT_TRUE(after.present);
      EXPECT_GE(after.cycleCounter, before.cycleCounter);
      EXPECT_GE(after.cycleStartTime, before.cycleStartTime);
    }
    if (after.present) {
      // Saved at the end of a cycle whose marker was flushed at its start.
      EXPECT_LE(after.cycleCounter, lastMarker) << text;
      EXPECT_GE(after.cycleCounter, lastMarker - 1) << text;
    }

    if (!after.present) {
      ++figures.beforeFirstSave;
    } else if (lastMarker > after.cycleCounter) {
      ++figures.insideCycle;
    } else if (after.cycleCounter < shape.cycleCount) {
      ++figures.betweenCycles;
    } else {
      ++figures.afterLastCycle;
    }
  }

  // Returns once the process started last has flushed its first cycle
  // marker (after its own header, which follows headersBefore earlier ones),
  // or after 3 s. Polls every millisecond, reading the file when it grew.
  void waitForOwnCycleMarker(size_t headersBefore) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::error_code error;
    std::uintmax_t lastSize = static_cast<std::uintmax_t>(-1);
    while (std::chrono::steady_clock::now() < deadline) {
      std::uintmax_t size = std::filesystem::file_size(slot.file("out"), error);
      if (!error && size != lastSize) {
        lastSize = size;
        std::string text = readFile(slot.file("out"));
        size_t header = text.rfind("): method 3;");
        if (header != std::string::npos && text.find("): cycle", header) != std::string::npos &&
            viewResultFile(text).episodes.size() > headersBefore) {
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The scratch copies of the cache in the slot (test mode keeps the cache
  // in the working directory).
  std::vector<std::string> scratchFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(slot.path())) {
      std::string name = entry.path().filename().string();
      if (name.rfind("cache.", 0) == 0) names.push_back(name);
    }
    return names;
  }

  // Every result seen identified was accounted at least once.
  void checkAccounting() {
    std::set<std::string> identified;
    std::map<std::string, int> accounted;
    for (const std::string& text : taskFiles) {
      ResultFileView view = viewResultFile(text);
      for (const std::string& name : identifiedResults(view)) identified.insert(workUnitOf(name));
      // Each series record counts once per accounting: take the "check" ones.
      std::set<std::string> inFile;
      for (const std::string& unit : accountedWorkUnits(view)) inFile.insert(unit);
      for (const std::string& line : view.lines) {
        size_t tag = line.find(";check|");
        if (tag == std::string::npos) continue;
        size_t end = line.find(';', tag + 7);
        ++accounted[line.substr(tag + 7, end - tag - 7)];
      }
      for (const std::string& unit : inFile) accounted.emplace(unit, 1);
    }
    EXPECT_FALSE(identified.empty()) << "the campaign saw no worker task";
    for (const std::string& unit : identified) {
      EXPECT_EQ(accounted.count(unit), 1u) << unit << " identified but never accounted";
    }
    figures.resultsAccounted = static_cast<int>(accounted.size());
    for (const auto& entry : accounted) {
      if (entry.second > 1) ++figures.resultsAccountedTwice;
    }
  }

  ProjectServer server;
  std::unique_ptr<RealClient> client;
  ScratchDir slot;
  Figures figures;
  std::vector<std::string> taskFiles;
  std::set<std::string> leftovers;  // scratch copies of the cache seen after kills
};

TEST_F(KillCampaign, SurvivesSigkillAtRandomMoments) {
  const unsigned long long seed = campaignSeed();
  const int kills = campaignKills();
  std::cout << "kill campaign (" << buildName(testedBuild()) << " build): seed " << seed
            << " (VANTREL_KILL_SEED=" << seed << " replays it), " << kills << " kills" << std::endl;
  RecordProperty("seed", std::to_string(seed));
  std::mt19937_64 random(seed);
  auto started = std::chrono::steady_clock::now();

  ASSERT_TRUE(server.start());
  server.holdAllAcks();  // finished results stay in the client, uploaded
  SandboxProject project;
  project.uploadUrl = server.uploadUrl();
  project.schedulerUrl = server.schedulerUrl();
  // One worker at a time, so that the campaign keeps a processor of its own.
  project.apps[0].avgNcpus = 2;
  for (int i = 0; i < kWorkerJobs; ++i) {
    SandboxJob job = sandboxJob("kill_" + std::to_string(i));
    job.seconds = 3 + 2 * i;
    job.outputBytes = 1000 + i;
    project.jobs.push_back(job);
  }
  client = std::make_unique<RealClient>(project);
  ASSERT_TRUE(client->start()) << client->eventLog();

  auto nextShape = [&] {
    TaskShape shape;
    // A third of the tasks poll the output files between cycles.
    if (random() % 3 == 0) {
      shape.cycleLength = 2;
      shape.cycleCount = 4;
    }
    return shape;
  };
  // Three kinds of kill moments: uniform over the first second of a process
  // (mostly start-up and waiting), late enough for a task to reach its end,
  // and aimed at a cycle: a few milliseconds after the process's first cycle
  // marker reached the file, inside the stages and the save that follow it.
  auto nextDelay = [&] {
    unsigned long long branch = random() % 10;
    if (branch < 4) return -1 - static_cast<int>(random() % 60);
    if (branch < 9) return static_cast<int>(random() % 1000);
    return 1000 + static_cast<int>(random() % 2000);
  };

  TaskShape shape = nextShape();
  while (figures.kills < kills && !HasFailure()) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(10))
        << "the campaign overran its time";
    CheckpointView before = viewCheckpoint(slot.file("checkpoint"));
    std::string previous = fileExists(slot.file("out")) ? readFile(slot.file("out")) : "";
    size_t headersBefore = before.present ? viewResultFile(previous).episodes.size() : 0;
    int delay = nextDelay();
    int pid = startVantrel(testedBuild(), arguments(shape), slot.path(), slot.file("life.log"));
    if (delay < 0) waitForOwnCycleMarker(headersBefore);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay < 0 ? -1 - delay : delay));
    int status = killAndReap(pid);
    SCOPED_TRACE("kill " + std::to_string(figures.kills + 1) + " after " + std::to_string(delay) +
                 " ms, seed " + std::to_string(seed));
    if (status == 0) {
      checkCompletedTask(readFile(slot.file("out")), shape);
      ++figures.tasksCompleted;
      startNewTask();
      shape = nextShape();
      continue;
    }
    ASSERT_EQ(status, -SIGKILL) << readFile(slot.file("life.log"));
    ++figures.kills;
    if (delay < 0) ++figures.aimedAtCycle;
    checkAfterKill(before, previous, shape);
    for (const std::string& name : scratchFiles()) leftovers.insert(name);
  }
  ASSERT_FALSE(HasFailure());

  // The workers end; the last task, left alone, ends normally and accounts
  // them if it still has cycles to run.
  ASSERT_TRUE(waitFor([&] { return finishedResults(client->dataDir()) == kWorkerJobs; }, 240))
      << client->eventLog();
  int pid = startVantrel(testedBuild(), arguments(shape), slot.path(), slot.file("life.log"));
  int status = waitChild(pid, shape.cycleCount * shape.cycleLength + 120);
  if (status == -1000) killAndReap(pid);
  ASSERT_EQ(status, 0) << readFile(slot.file("life.log"));
  checkCompletedTask(readFile(slot.file("out")), shape);
  ++figures.tasksCompleted;
  // One more task accounts whatever the last one carried in the cache.
  startNewTask();
  TaskShape closing;
  closing.cycleCount = 2;
  pid = startVantrel(testedBuild(), arguments(closing), slot.path(), slot.file("life.log"));
  status = waitChild(pid, 120);
  if (status == -1000) killAndReap(pid);
  ASSERT_EQ(status, 0) << readFile(slot.file("life.log"));
  checkCompletedTask(readFile(slot.file("out")), closing);
  ++figures.tasksCompleted;
  checkAccounting();

  // What the kills left of the cache's scratch copies is gone: every start
  // removes the leftovers of dead processes.
  EXPECT_EQ(scratchFiles().size(), 0u);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "kill campaign figures: seed " << seed << "; " << figures.kills
            << " SIGKILLs survived (" << figures.aimedAtCycle << " aimed at a cycle; "
            << figures.beforeFirstSave << " before a task's first save, " << figures.insideCycle
            << " inside a cycle, " << figures.betweenCycles << " between cycles, "
            << figures.afterLastCycle << " after the planned cycles); " << figures.tasksCompleted
            << " tasks completed; " << figures.cyclesCounted << " cycles counted ("
            << figures.cycleMarkers << " cycle lines, re-runs included); "
            << figures.resultsAccounted << " worker results accounted ("
            << figures.resultsAccountedTwice << " twice through a re-run cycle); "
            << leftovers.size() << " scratch copies of the cache left by kills, removed at start; "
            << static_cast<int>(seconds) << " s" << std::endl;
  RecordProperty("kills", figures.kills);
  RecordProperty("cycles_counted", figures.cyclesCounted);
}

}  // namespace
