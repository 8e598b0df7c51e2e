// The whole task over state files it did not write and a slot or project
// directory where its files cannot be written: every run ends with status 0,
// logs what failed, and keeps every record and entry collected before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "client/client_link.h"
#include "run/resumption.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_server.h"
#include "support/run_environment.h"
#include "support/scratch_dir.h"
#include "support/stderr_capture.h"

namespace {

namespace fs = std::filesystem;

std::vector<int> cycleNumbers(const std::string& out) {
  std::vector<int> numbers;
  std::regex marker(R"(\d\d:\d\d:\d\d \(\d+\): cycle(\d+)\n)");
  for (std::sregex_iterator it(out.begin(), out.end(), marker), end; it != end; ++it)
    numbers.push_back(std::stoi((*it)[1]));
  return numbers;
}

int countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  return names;
}

const char kEarlier[] = "1700000000;delai;Proj;app|App;;1699990000;1700600000\n";
const char kSeries[] = "Check\twu_kept\tcpu;Proj;app|App;x86_64-pc-linux-gnu;;10|5;20|15\n";

struct RunCase {
  const char* name;
  // Prepares the task's directory (its slot and, in test mode, its project
  // directory) before the run.
  std::function<void(const ScratchDir&)> prepare;
  // Checks the directory after the run, given its standard error.
  std::function<void(const ScratchDir&, const std::string&)> check;
};

void PrintTo(const RunCase& runCase, std::ostream* out) { *out << runCase.name; }

class BadFiles : public ::testing::TestWithParam<RunCase> {};

// Two one-second cycles against an idle client.
TEST_P(BadFiles, TaskEndsNormallyAndKeepsWhatItHad) {
  FakeRpcServer client;
  serveIdleClient(client);
  ScratchDir dir;
  GetParam().prepare(dir);
  ChildResult run = runChild(
      VANTREL_EXE, {"-t", dir.path(), "-p", std::to_string(client.port()), "-c", "1", "-n", "2"},
      dir.path());
  std::string log = readFile(dir.file("stderr.txt"));
  ASSERT_EQ(run.exitStatus, 0) << log;
  GetParam().check(dir, log);
}

// A cache of ten megabytes in one line, binary garbage and well-formed lines.
std::string garbledCache() {
  std::mt19937 random(20261216);
  std::string garbage(1 << 20, '\0');
  for (char& byte : garbage) byte = static_cast<char>(random() & 0xff);
  return std::string(kSeries) + garbage + "\nCheck\twu_huge\t" + std::string(10u << 20, 'h') +
         "\n" + garbage + "\nLast_new_wu\t1700000000\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        // Not a number: the counter reads 0 and the task starts its cycles
        // afresh, after the records of its earlier episodes.
        RunCase{"checkpointWithLetters",
                [](const ScratchDir& dir) {
                  writeFile(dir.file("checkpoint"), "douze\nmille\n\n");
                  writeFile(dir.file("out"), kEarlier);
                  writeFile(dir.file("cache"), kSeries);
                },
                [](const ScratchDir& dir, const std::string&) {
                  std::string out = readFile(dir.file("out"));
                  EXPECT_TRUE(startsWith(out, kEarlier)) << out;
                  EXPECT_EQ(cycleNumbers(out), (std::vector<int>{1, 2})) << out;
                  EXPECT_TRUE(startsWith(readFile(dir.file("checkpoint")), "2\n"));
                  EXPECT_NE(readFile(dir.file("cache")).find(kSeries), std::string::npos);
                }},
        RunCase{"cacheWithHugeLineAndGarbage",
                [](const ScratchDir& dir) { writeFile(dir.file("cache"), garbledCache()); },
                [](const ScratchDir& dir, const std::string&) {
                  std::string cache = readFile(dir.file("cache"));
                  EXPECT_NE(cache.find(kSeries), std::string::npos);
                  EXPECT_NE(cache.find("Check\twu_huge\t" + std::string(10u << 20, 'h') + "\n"),
                            std::string::npos);
                  EXPECT_LT(cache.size(), (11u << 20)) << "garbage is not carried over";
                  EXPECT_EQ(cycleNumbers(readFile(dir.file("out"))), (std::vector<int>{1, 2}));
                }},
        // The slot cannot hold "temp": no save succeeds. Each cycle says so,
        // and the cache and the records stay.
        RunCase{"slotWithoutRoomForTemp",
                [](const ScratchDir& dir) {
                  makeDirectories(dir.file("temp/occupied"));
                  writeFile(dir.file("cache"), kSeries);
                },
                [](const ScratchDir& dir, const std::string& log) {
                  // The reason is the system's own, not a bare code read as errno.
                  EXPECT_EQ(countOf(log, " checkpoint failed Is a directory\n"), 2) << log;
                  EXPECT_EQ(cycleNumbers(readFile(dir.file("out"))), (std::vector<int>{1, 2}));
                  EXPECT_EQ(readFile(dir.file("cache")), kSeries);
                  EXPECT_FALSE(fileExists(dir.file("checkpoint")));
                  EXPECT_TRUE(fs::is_directory(dir.file("temp/occupied")));
                }},
        // The project directory's cache cannot be replaced: the checkpoint
        // goes on, the failure is logged with its reason, nothing is left
        // behind.
        RunCase{"cacheReplacedByADirectory",
                [](const ScratchDir& dir) { makeDirectories(dir.file("cache/occupied")); },
                [](const ScratchDir& dir, const std::string& log) {
                  EXPECT_EQ(countOf(log, " checkpoint failed Is a directory\n"), 2) << log;
                  EXPECT_TRUE(startsWith(readFile(dir.file("checkpoint")), "2\n"));
                  EXPECT_EQ(cycleNumbers(readFile(dir.file("out"))), (std::vector<int>{1, 2}));
                  for (const std::string& name : namesIn(dir.path()))
                    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
                  EXPECT_TRUE(fs::is_directory(dir.file("cache/occupied")));
                }},
        // A directory where the checkpoint should be: opened, it reads as
        // nothing, so the task resumes at cycle 0 and appends; saves fail.
        RunCase{"checkpointReplacedByADirectory",
                [](const ScratchDir& dir) {
                  makeDirectories(dir.file("checkpoint/occupied"));
                  writeFile(dir.file("out"), kEarlier);
                },
                [](const ScratchDir& dir, const std::string& log) {
                  EXPECT_EQ(countOf(log, " checkpoint failed Is a directory\n"), 2) << log;
                  std::string out = readFile(dir.file("out"));
                  EXPECT_TRUE(startsWith(out, kEarlier)) << out;
                  EXPECT_EQ(cycleNumbers(out), (std::vector<int>{1, 2})) << out;
                  EXPECT_FALSE(fileExists(dir.file("temp")));
                }}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A checkpoint counter beyond the int range reads as its largest value: a
// completed task whose client does not answer would be given one more cycle,
// which that counter cannot count. It goes to its final phase instead.
TEST(BadCheckpointCounter, AtTheTopOfItsRangeEndsTheTask) {
  RunEnvironment env;
  FakeClock clock;
  FakeClockGuard guard{clock};
  runParams.guiRpcPort = unusedLoopbackPort();
  collectionState.CycleCounter = INT_MAX;
  beginCaptureStderr();
  bool final = settle();
  std::string log = endCaptureStderr();
  EXPECT_TRUE(final);
  EXPECT_EQ(runParams.cycleCount, 180);
  EXPECT_NE(log.find("Erreur reception cc_status\n"), std::string::npos) << log;
  lastFailedRequestTime = 0;
}

}  // namespace
