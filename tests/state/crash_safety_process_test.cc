// The state files under SIGKILL: a child process saves version after version
// and is killed at random moments; every kill must leave each file as one
// complete version, neither ever going back, the cache never ahead of the
// checkpoint.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "state/cache_text.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 300;
constexpr long long kCycleStartBase = 1700000000;
constexpr long long kRunStartBase = 1600000000;
constexpr long long kLastNewWuBase = 1500000000;

// Version n of a whole state. Every file read back names its version, which
// tells exactly what complete content it must have. The series are long
// enough that writing the cache takes a while, so kills land inside it.
CollectionState versionedState(int version) {
  static const std::string base = [] {
    std::string text = "desc";
    for (int i = 0; text.size() < 30000; ++i) text += ";" + std::to_string(i);
    return text;
  }();
  std::string tag = std::to_string(version);
  std::string series = base + ";" + tag;
  CollectionState s;
  s.CycleCounter = version;
  s.cycleStartTime = kCycleStartBase + version;
  s.runStartTime = kRunStartBase + 2LL * version;
  s.delaiMap["wu_a"] = "1;" + tag;
  s.checkMap["wu_a"] = series;
  s.consoMap["wu_a"] = series + ";" + tag;
  s.fileMap["/p/in_" + tag] = version;
  s.occupationMap["wu_a"] = series;
  s.resultMap["wu_" + tag] = "descriptor " + tag;
  s.nbFileResultMap["wu_a"] = version;
  s.dirMap["wu_a"] = "/projects/" + tag;
  s.newWuMap["Proj;app|App"] = version;
  s.lastNewWu = kLastNewWuBase + version;
  s.activeProjects = {"Proj", tag};
  s.runMap["wu_a;desc"] = version / 4.0;
  return s;
}

// The child: continues from the checkpoint it finds, saves until killed.
[[noreturn]] void saveForever(const std::string& directory) {
  if (::chdir(directory.c_str()) != 0) ::_exit(3);
  runParams().cacheFilePath = "project/cache";
  collectionState() = CollectionState();
  if (FILE* file = std::fopen("checkpoint", "r")) {
    loadCheckpoint(file);
    std::fclose(file);
  }
  for (int version = collectionState().CycleCounter + 1;; ++version) {
    collectionState() = versionedState(version);
    if (saveCheckpoint() != 0) ::_exit(2);
  }
}

// Loads one file into a fresh state; false when the file does not exist.
bool loadInto(const std::string& path, void (*load)(FILE*), CollectionState* loaded) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  collectionState() = CollectionState();
  load(file);
  std::fclose(file);
  *loaded = collectionState();
  collectionState() = CollectionState();
  return true;
}

// Scratch files a kill left behind (evidence that it landed inside a save);
// the cache's are removed so that they do not pile up.
bool removeScratchFiles(const std::string& directory) {
  bool found = fs::exists(directory + "/temp");
  for (const auto& entry : fs::directory_iterator(directory + "/project")) {
    if (entry.path().filename() == "cache") continue;
    fs::remove(entry.path());
    found = true;
  }
  return found;
}

// A kill tests the renames, not the flush to the disk, and memory-backed
// files keep each save short on a busy machine. Removed like a ScratchDir.
class KillTestDirectory {
 public:
  KillTestDirectory() {
    char pattern[] = "/dev/shm/vantrel-state-XXXXXX";
    if (fs::is_directory("/dev/shm") && ::mkdtemp(pattern) != nullptr) {
      path_ = pattern;
    } else {
      fallback_ = std::make_unique<ScratchDir>();
      path_ = fallback_->path();
    }
  }
  ~KillTestDirectory() {
    if (fallback_ || std::getenv("VANTREL_KEEP_SCRATCH") != nullptr) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::unique_ptr<ScratchDir> fallback_;
  std::string path_;
};

TEST(StateFilesUnderKill, EveryKillLeavesCompleteVersions) {
  KillTestDirectory killTestDirectory;
  const std::string& dir = killTestDirectory.path();
  fs::create_directories(dir + "/project");
  unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", directory " + dir);

  // The longest life adapts so that kills fall within the first few saves of
  // each child, however fast this machine saves.
  double longestLifeMicros = 5000;
  int lastCheckpoint = 0;
  int lastCache = 0;
  int killsInsideASave = 0;
  int killsBetweenTheFiles = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) saveForever(dir);
    std::uniform_real_distribution<double> life(0, longestLifeMicros);
    ::usleep(static_cast<useconds_t>(life(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself with " << WEXITSTATUS(status);

    CollectionState checkpoint;
    CollectionState cache;
    bool hasCheckpoint = loadInto(dir + "/checkpoint", loadCheckpoint, &checkpoint);
    bool hasCache = loadInto(dir + "/project/cache", loadCache, &cache);
    if (removeScratchFiles(dir)) ++killsInsideASave;
    int progress = checkpoint.CycleCounter - lastCheckpoint;
    longestLifeMicros = progress == 0  ? std::min(longestLifeMicros * 1.25, 1e6)
                        : progress > 2 ? std::max(longestLifeMicros / 1.25, 500.0)
                                       : longestLifeMicros;
    if (!hasCheckpoint) {
      // Killed before its first save ended: nothing may exist yet.
      ASSERT_EQ(lastCheckpoint, 0);
      ASSERT_FALSE(hasCache);
      continue;
    }

    int version = checkpoint.CycleCounter;
    ASSERT_GE(version, 1) << "cut checkpoint";
    ASSERT_GE(version, lastCheckpoint);
    ASSERT_EQ(checkpoint.cycleStartTime, kCycleStartBase + version);
    ASSERT_EQ(checkpoint.runStartTime, kRunStartBase + 2LL * version);
    lastCheckpoint = version;

    // The checkpoint is replaced first, so a kill between the two files
    // leaves the cache behind, by several versions after repeated such kills.
    if (!hasCache) {
      ASSERT_EQ(lastCache, 0);
      ++killsBetweenTheFiles;
      continue;
    }
    long long cacheVersion = cache.lastNewWu - kLastNewWuBase;
    ASSERT_TRUE(cacheVersion >= std::max(lastCache, 1) && cacheVersion <= version)
        << "checkpoint " << version << ", cache " << cacheVersion << ", previous cache "
        << lastCache;
    if (cacheVersion != version) ++killsBetweenTheFiles;
    lastCache = static_cast<int>(cacheVersion);
    ASSERT_EQ(cacheText(cache), cacheText(versionedState(static_cast<int>(cacheVersion))));
  }
  EXPECT_GT(lastCheckpoint, 0) << "no save ever completed";
  std::cout << kKills << " kills: " << killsInsideASave << " inside a save, "
            << killsBetweenTheFiles << " with the cache behind, " << lastCheckpoint
            << " versions saved\n";
}

}  // namespace
