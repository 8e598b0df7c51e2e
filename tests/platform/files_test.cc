// The platform layer's file functions against the system's own files: what a
// stream written in steps leaves on disk, and the sizes and listings the
// observation reads (both systems: the Windows unit program runs it too).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/scratch_dir.h"

TEST(PlatformFiles, StreamWrittenInStepsReachesTheFile) {
  ScratchDir dir;
  std::string path = dir.file("out");
  std::FILE* file = platform::openFile(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::string first = "first;1\r\n";  // binary: bytes as given on every system
  EXPECT_EQ(platform::writeFile(file, first.data(), first.size()), 0);
  EXPECT_EQ(platform::flushFile(file), 0);
  EXPECT_EQ(platform::syncFile(file), 0);
  EXPECT_EQ(readFile(path), first);  // on disk while the stream stays open
  EXPECT_EQ(platform::closeFile(file), 0);

  file = platform::openFile(path.c_str(), "ab");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(platform::writeFile(file, "second\n", 7), 0);
  EXPECT_EQ(platform::closeFile(file), 0);
  EXPECT_EQ(readFile(path), first + "second\n");
}

// At once: a task reads its checkpoint and cache only when they exist.
TEST(PlatformFiles, OpenForReadingAMissingFileFails) {
  ScratchDir dir;
  EXPECT_EQ(platform::openFile(dir.file("absent").c_str(), "rb"), nullptr);
}

TEST(PlatformFiles, SizesOfFilesAndDirectories) {
  ScratchDir dir;
  writeFile(dir.file("a"), std::string(1000, 'a'));
  makeDirectories(dir.file("sub/deeper"));
  writeFile(dir.file("sub/b"), std::string(24, 'b'));
  writeFile(dir.file("sub/deeper/c"), std::string(3, 'c'));
  writeFile(dir.file("empty"), "");

  double bytes = -1;
  EXPECT_EQ(platform::fileSize(dir.file("a").c_str(), &bytes), 0);
  EXPECT_EQ(bytes, 1000);
  EXPECT_EQ(platform::fileSize(dir.file("empty").c_str(), &bytes), 0);
  EXPECT_EQ(bytes, 0);
  bytes = 7;
  EXPECT_NE(platform::fileSize(dir.file("absent").c_str(), &bytes), 0);
  EXPECT_EQ(bytes, 7);

  EXPECT_EQ(platform::directorySize(dir.path().c_str(), &bytes), 0);
  EXPECT_EQ(bytes, 1027);
  EXPECT_NE(platform::directorySize(dir.file("absent").c_str(), &bytes), 0);
  EXPECT_EQ(bytes, 0);
}

TEST(PlatformFiles, ListDirectory) {
  ScratchDir dir;
  writeFile(dir.file("cache"), "x");
  writeFile(dir.file("cache.12.tmp"), "y");
  makeDirectories(dir.file("sub"));
  std::vector<std::string> names;
  ASSERT_EQ(platform::listDirectory(dir.path().c_str(), &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cache", "cache.12.tmp", "sub"}));
  EXPECT_NE(platform::listDirectory(dir.file("absent").c_str(), &names), 0);
  EXPECT_TRUE(names.empty());
}
