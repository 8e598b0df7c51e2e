// A client data directory longer than the 256-byte project directory field of
// the task's initialisation data: the real client cuts the field, and the
// cache must still land in the project's directory.
#include <app_ipc.h>
#include <boinc_api.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "run/parameters.h"
#include "state/process.h"
#include "support/child_process.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// One call of projectCachePath: projectDir plays the project directory field of the initialisation
// data, resolvedResult the path that "out" resolves to in the slot.
struct CacheCase {
  const char* name;
  std::string projectDir;
  const char* resolvedResult;
  std::string cachePath;
};

void PrintTo(const CacheCase& cacheCase, std::ostream* out) { *out << cacheCase.name; }

class CachePath : public ::testing::TestWithParam<CacheCase> {};

TEST_P(CachePath, IsInTheProjectDirectory) {
  EXPECT_EQ(projectCachePath(GetParam().projectDir.c_str(), GetParam().resolvedResult),
            GetParam().cachePath);
}

// The longest text a 256-byte field can hold beside its terminating null. A field this full may
// have been cut, so its content cannot be relied on.
const std::string kFull(255, 'p');

// A shorter field is used as it is. A full one gives way to the directory part of the resolved
// link, relative or absolute. When "out" resolves to itself there is no directory to take, and the
// full field is used after all.
INSTANTIATE_TEST_SUITE_P(
    Fields, CachePath,
    ::testing::Values(CacheCase{"whole", "/var/lib/boinc/projects/a_b", "../../projects/a_b/r_0_0",
                                "/var/lib/boinc/projects/a_b/cache"},
                      CacheCase{"fullFieldFollowsTheLink", kFull, "../../projects/a_b/r_0_0",
                                "../../projects/a_b/cache"},
                      CacheCase{"fullFieldWithoutLink", kFull, "out", kFull + "/cache"},
                      CacheCase{"fullFieldAbsoluteLink", kFull, "/data/projects/a_b/r_0_0",
                                "/data/projects/a_b/cache"}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

// The real client writes a cut project directory for a data directory of
// some 300 characters; the link of "out" in the slot names the real one.
TEST(LongDataDirectory, CacheFollowsTheRealClientsSlot) {
  ScratchDir scratch;
  // The part below the scratch directory is already 247 characters long, so the scratch path needs
  // only ten more to pass 256.
  const std::string dataDir =
      scratch.path() + "/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/data";
  ASSERT_GT(dataDir.size(), 256u);
  makeDirectories(dataDir);
  SandboxProject project;
  project.guiRpcPort = freeLoopbackPort();
  project.jobs.push_back(sandboxJob("long_wu"));
  writeSandbox(dataDir, project);
  int pid = launchClient(dataDir, project.guiRpcPort);
  ASSERT_TRUE(waitUntilAnswering(pid, project.guiRpcPort, 30))
      << readFile(dataDir + "/stdoutdae.txt");

  const std::string slot = dataDir + "/slots/0";
  // Waits for the closing tag, not just for the file, so that a half-written init_data.xml is not
  // parsed, and for "out", which is resolved below.
  bool started = waitFor(
      [&] {
        return readFile(slot + "/init_data.xml").find("</app_init_data>") != std::string::npos &&
               fileExists(slot + "/out");
      },
      30);
  APP_INIT_DATA initData;
  char resolved[512] = "";
  if (started) {
    FILE* file = std::fopen((slot + "/init_data.xml").c_str(), "r");
    if (file != nullptr) {
      parse_init_data_file(file, initData);
      std::fclose(file);
    }
    // The name "out" is resolved relative to the current directory, so the process enters the slot
    // for the call and returns at once.
    fs::path here = fs::current_path();
    fs::current_path(slot);
    boinc_resolve_filename("out", resolved, sizeof resolved);
    fs::current_path(here);
  }
  // Stopped before the assertions: a fatal one leaves the test at once and would leave the client
  // running. Until here a failed start is only remembered in started.
  stopClient(pid, dataDir, 3);
  ASSERT_TRUE(started) << readFile(dataDir + "/stdoutdae.txt");

  const std::string projectDir = dataDir + "/projects/" + projectDirName(project.masterUrl);
  // Guards the premise of the test: 255 characters plus the null fill the field. If the whole path
  // fitted, the checks below would no longer exercise the link.
  EXPECT_EQ(std::strlen(initData.project_dir), 255u) << "the client no longer cuts the field";
  EXPECT_NE(std::string(initData.project_dir), projectDir);
  std::string cache = projectCachePath(initData.project_dir, resolved);
  // A path taken from the link is relative to the slot, so it is joined to the slot before
  // comparing. The weak form of canonicalisation accepts a cache file that does not exist yet.
  EXPECT_EQ(fs::weakly_canonical(fs::path(slot) / cache), fs::path(projectDir) / "cache") << cache;
}

}  // namespace
