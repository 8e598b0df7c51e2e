// A task killed while it saves the cache leaves its scratch copy beside the
// cache; the next start of any task of the project removes such leftovers,
// and only those: the scratch file of a task still running is its save in
// progress.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "state/checkpoint.h"
#include "support/scratch_dir.h"

namespace {

// The id of a process that has ended (and been reaped).
int endedProcessId() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return static_cast<int>(child);
}

TEST(StaleCacheScratch, LeftoversOfEndedProcessesGoOthersStay) {
  ScratchDir dir;
  const std::string cache = dir.file("cache");
  const std::string ended = std::to_string(endedProcessId());
  const std::string running = std::to_string(::getppid());
  writeFile(cache, "Last_new_wu\t0\n");
  const std::string removed[] = {"cache." + ended + ".tmp"};
  const std::string kept[] = {"cache." + running + ".tmp",  // another task's save in progress
                              "cache." + std::to_string(::getpid()) + ".tmp",  // this process's own
                              "cache.x" + ended + ".tmp",
                              "cache." + ended + ".tmp.1",
                              "other." + ended + ".tmp",
                              "cache..tmp",
                              "cache"};
  for (const std::string& name : removed) writeFile(dir.file(name), "Last_new_wu\t1\n");
  for (const std::string& name : kept) {
    if (name != "cache") writeFile(dir.file(name), "x");
  }

  removeStaleCacheTemporaries(cache);

  for (const std::string& name : removed) EXPECT_FALSE(fileExists(dir.file(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fileExists(dir.file(name))) << name;
  EXPECT_EQ(readFile(cache), "Last_new_wu\t0\n");
}

// Vantrel in test mode keeps its cache in the working directory: a bare name.
TEST(StaleCacheScratch, BareCacheNameMeansTheWorkingDirectory) {
  ScratchDir dir;
  const std::string leftover = "cache." + std::to_string(endedProcessId()) + ".tmp";
  writeFile(dir.file(leftover), "x");
  char* cwd = ::getcwd(nullptr, 0);
  std::string previous = cwd;
  std::free(cwd);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  removeStaleCacheTemporaries("cache");
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_FALSE(fileExists(dir.file(leftover)));
}

}  // namespace
