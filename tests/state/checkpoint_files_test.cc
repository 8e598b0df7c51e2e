// Saving and loading the two state files in a scratch working directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "state/cache_text.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch directory as the working directory, because the names
// "checkpoint" and "temp" are relative and resolve there. The state and the run parameters are
// process-wide, so the fixture resets them on both sides of a test.
class StateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDirectory_ = fs::current_path();
    fs::current_path(dir_.path());
    makeDirectories(dir_.file("project"));
    runParams().cacheFilePath = dir_.file("project/cache");
    collectionState() = CollectionState();
  }

  // Runs before dir_ is destroyed, so the process has already left the scratch directory by then.
  void TearDown() override {
    fs::current_path(previousDirectory_);
    collectionState() = CollectionState();
    runParams().cacheFilePath.clear();
  }

  std::string checkpointFile() const { return dir_.file("checkpoint"); }
  std::string cacheFile() const { return runParams().cacheFilePath; }

  // Every name in the working directory and the project directory.
  std::set<std::string> names() const {
    // Paths are made relative to the scratch directory so that a test can list them literally.
    // Directories count as entries too: "project" appears beside "project/cache".
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
      found.insert(fs::relative(entry.path(), dir_.path()).generic_string());
    return found;
  }

  // Makes states that differ in both files: version 4 gives the checkpoint
  // "4\n1700000004\n1700000000\n". The result map gains an entry and loses none, so after versions
  // 1 and 2 it holds wu_1 and wu_2, and a cache saved at version 2 cannot equal the one saved at
  // version 1.
  static void setVersion(int version) {
    collectionState().CycleCounter = version;
    collectionState().cycleStartTime = 1700000000 + version;
    collectionState().runStartTime = 1700000000;
    collectionState().resultMap["wu_" + std::to_string(version)] = "descriptor";
  }

  ScratchDir dir_;

 private:
  fs::path previousDirectory_;
};

// The loaders fill the process-wide state, so the caller's state is set aside and put back after
// the result is copied out. A file that cannot be opened is skipped, and its members keep their
// default values.
CollectionState loadFiles(const std::string& checkpointPath, const std::string& cachePath) {
  CollectionState saved = collectionState();
  // Starting from an empty state ensures that whatever is compared later came from the files.
  collectionState() = CollectionState();
  if (FILE* file = std::fopen(checkpointPath.c_str(), "r")) {
    loadCheckpoint(file);
    std::fclose(file);
  }
  if (FILE* file = std::fopen(cachePath.c_str(), "rb")) {
    loadCache(file);
    std::fclose(file);
  }
  CollectionState loaded = collectionState();
  collectionState() = saved;
  return loaded;
}

TEST_F(StateFiles, SaveWritesBothFilesAndLeavesNoScratchFile) {
  collectionState().CycleCounter = 7;
  collectionState().cycleStartTime = 1700000420;
  collectionState().runStartTime = 1700000000;
  collectionState().delaiMap["wu"] = "1;2";
  collectionState().runMap["wu;d"] = 0.5;
  collectionState().lastNewWu = 1699999999;

  ASSERT_EQ(saveCheckpoint(), 0);
  // One number per line, in the order counter, cycle start, run start.
  EXPECT_EQ(readFile(checkpointFile()), "7\n1700000420\n1700000000\n");
  // Maps without entries write no line, and doubles are written with six decimals.
  EXPECT_EQ(readFile(cacheFile()),
            "Delai\twu\t1;2\nLast_new_wu\t1699999999\nRun\twu;d\t0.500000\n");
  EXPECT_EQ(names(), (std::set<std::string>{"checkpoint", "project", "project/cache"}));

  CollectionState loaded = loadFiles(checkpointFile(), cacheFile());
  EXPECT_EQ(loaded.CycleCounter, 7);
  EXPECT_EQ(loaded.cycleStartTime, 1700000420);
  EXPECT_EQ(loaded.runStartTime, 1700000000);
  // Comparing the cache texts covers in one step the members that the cache stores.
  EXPECT_EQ(cacheText(loaded), cacheText(collectionState()));
}

TEST_F(StateFiles, EmptyStateSavesASingleCacheLine) {
  ASSERT_EQ(saveCheckpoint(), 0);
  EXPECT_EQ(readFile(checkpointFile()), "0\n0\n0\n");
  // The Last_new_wu line is written even when its value is 0, so a saved cache is not empty.
  EXPECT_EQ(readFile(cacheFile()), "Last_new_wu\t0\n");
}

TEST_F(StateFiles, TwoSavesWithoutChangeGiveIdenticalFiles) {
  setVersion(3);
  collectionState().fileMap["/p/in"] = 12;
  ASSERT_EQ(saveCheckpoint(), 0);
  std::string checkpoint = readFile(checkpointFile());
  std::string cache = readFile(cacheFile());
  ASSERT_EQ(saveCheckpoint(), 0);
  EXPECT_EQ(readFile(checkpointFile()), checkpoint);
  EXPECT_EQ(readFile(cacheFile()), cache);
}

// A long task's series grow far beyond any fixed line buffer.
TEST_F(StateFiles, MegabyteValueSurvivesSaveAndReload) {
  std::string series = "i7|Proj|app|App;x86_64-pc-linux-gnu;";
  // The loop stops near i = 106000, where the product is about 840 million and still fits an int.
  for (int i = 0; series.size() < (1 << 20); ++i) series += ";" + std::to_string(i * 7919);
  collectionState().checkMap["wu_long"] = series;
  collectionState().checkMap["wu_next"] = "after";
  // The value holds a tab of its own, so reading must stop splitting after the second field. At
  // over two megabytes it is also the longest line here.
  collectionState().consoMap["wu_long"] = series + "\t" + series;
  ASSERT_EQ(saveCheckpoint(), 0);

  CollectionState loaded = loadFiles(checkpointFile(), cacheFile());
  EXPECT_EQ(loaded.checkMap, collectionState().checkMap);
  EXPECT_EQ(loaded.consoMap, collectionState().consoMap);
}

// "checkpoint" is a logical name: a soft-link file in the slot redirects it.
TEST_F(StateFiles, CheckpointIsWrittenWhereTheLogicalNameResolves) {
  makeDirectories(dir_.file("elsewhere"));
  writeFile(checkpointFile(), "<soft_link>elsewhere/checkpoint</soft_link>\n");
  setVersion(4);
  ASSERT_EQ(saveCheckpoint(), 0);
  EXPECT_EQ(readFile(dir_.file("elsewhere/checkpoint")), "4\n1700000004\n1700000000\n");
  // The link file itself must stay: renaming the new checkpoint over it would lose the redirection
  // for later saves.
  EXPECT_EQ(readFile(checkpointFile()), "<soft_link>elsewhere/checkpoint</soft_link>\n");
}

TEST_F(StateFiles, TempThatCannotBeCreatedLeavesBothFiles) {
  setVersion(1);
  ASSERT_EQ(saveCheckpoint(), 0);
  std::string checkpoint = readFile(checkpointFile());
  std::string cache = readFile(cacheFile());

  makeDirectories(dir_.file("temp/occupied"));  // "temp" cannot be opened as a file
  setVersion(2);
  // Opening a directory for writing gives EISDIR. The save ends there, before it reaches the
  // cache, so both files still hold version 1.
  EXPECT_EQ(saveCheckpoint(), EISDIR);
  EXPECT_EQ(readFile(checkpointFile()), checkpoint);
  EXPECT_EQ(readFile(cacheFile()), cache);
}

TEST_F(StateFiles, CheckpointRenameFailureReturnsErrnoAndKeepsTheCache) {
  setVersion(1);
  ASSERT_EQ(saveCheckpoint(), 0);
  std::string cache = readFile(cacheFile());

  // A non-empty directory cannot be replaced by a file.
  ASSERT_EQ(std::remove(checkpointFile().c_str()), 0);
  makeDirectories(dir_.file("checkpoint/occupied"));
  setVersion(2);
  // Here the scratch file can be written, and it is the rename onto the directory that fails.
  EXPECT_EQ(saveCheckpoint(), EISDIR);
  // A cache of version 2 without its checkpoint would be ahead of it, so the failed rename has to
  // end the save before the cache is touched.
  EXPECT_EQ(readFile(cacheFile()), cache);
  EXPECT_TRUE(fs::is_directory(dir_.file("checkpoint/occupied")));
}

TEST_F(StateFiles, CacheDirectoryThatCannotHoldFilesFailsTheSave) {
  writeFile(dir_.file("plain"), "a regular file");
  // A path that goes through a regular file as if it were a directory gives ENOTDIR.
  runParams().cacheFilePath = dir_.file("plain/cache");
  setVersion(1);
  EXPECT_EQ(saveCheckpoint(), ENOTDIR);
  EXPECT_EQ(readFile(dir_.file("plain")), "a regular file");
  // The checkpoint goes first and is not undone.
  EXPECT_EQ(readFile(checkpointFile()), "1\n1700000001\n1700000000\n");
}

TEST_F(StateFiles, CacheScratchFileThatCannotBeCreatedKeepsThePreviousCache) {
  setVersion(1);
  ASSERT_EQ(saveCheckpoint(), 0);
  std::string cache = readFile(cacheFile());

  // A directory under the scratch file's own name blocks its creation, while the cache beside it
  // could still be replaced.
  makeDirectories(cacheTemporaryPath(cacheFile()) + "/occupied");
  setVersion(2);
  EXPECT_EQ(saveCheckpoint(), EISDIR);
  EXPECT_EQ(readFile(cacheFile()), cache);
}

TEST_F(StateFiles, CacheRenameFailureReturnsErrnoAndRemovesTheScratchFile) {
  makeDirectories(cacheFile() + "/occupied");
  setVersion(1);
  EXPECT_EQ(saveCheckpoint(), EISDIR);
  EXPECT_TRUE(fs::is_directory(cacheFile() + "/occupied"));
  // The scratch file was complete when the rename failed, so the save has to delete it. The exact
  // list of names would show any leftover.
  EXPECT_EQ(names(), (std::set<std::string>{"checkpoint", "project", "project/cache",
                                            "project/cache/occupied"}));
}

// Directories count as existing, and the surviving entries keep their numbers. The missing paths
// are of two kinds: a file deleted after its creation, and one whose parent directory was never
// made.
TEST(PruneFileMap, KeepsExistingFilesAndDirectoriesOnly) {
  ScratchDir dir;
  writeFile(dir.file("present"), "x");
  writeFile(dir.file("deleted"), "x");
  makeDirectories(dir.file("folder"));
  ASSERT_EQ(std::remove(dir.file("deleted").c_str()), 0);

  // This test does not use the fixture, so it clears the shared state itself before and after.
  collectionState() = CollectionState();
  collectionState().fileMap = {{dir.file("present"), 1},
                               {dir.file("deleted"), 2},
                               {dir.file("folder"), 3},
                               {dir.file("never/there"), 4}};
  pruneFileMap();
  EXPECT_EQ(collectionState().fileMap,
            (NumberMap{{dir.file("present"), 1}, {dir.file("folder"), 3}}));
  collectionState() = CollectionState();
}

}  // namespace
