// The download size of an application: the files its version lists in
// client_state.xml, measured once, and a missing size logged on every try.
#include "observe/app_download_size.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "client/client_state.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/process_reset.h"
#include "support/scratch_dir.h"
#include "support/stderr_capture.h"

namespace {

// The platforms differ between the versions, so the platform a test reads back shows which version
// was found. The files gone, missing_1 and missing_2 are listed here but not created by the
// fixture.
const char kVersions[] = R"(<client_state>
<app_version>
    <app_name>two_files</app_name>
    <version_num>100</version_num>
    <platform>x86_64-pc-linux-gnu</platform>
    <file_ref><file_name>main</file_name><main_program/></file_ref>
    <file_ref><file_name>lib.so</file_name></file_ref>
    <file_ref><file_name>gone</file_name></file_ref>
</app_version>
<app_version>
    <app_name>no_files</app_name>
    <version_num>100</version_num>
    <platform>no-files-platform</platform>
</app_version>
<app_version>
    <app_name>all_missing</app_name>
    <version_num>100</version_num>
    <platform>all-missing-platform</platform>
    <file_ref><file_name>missing_1</file_name></file_ref>
    <file_ref><file_name>missing_2</file_name></file_ref>
</app_version>
</client_state>
)";

// Supplies what sizing depends on: the listed files on disk, the directory of result r_0 in
// dirMap, the readable application name in appMap, and a loaded client state.
class AppVersionSize : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    runParams.clientDataDir = dir.path();
    projectDir = dir.path() + "/projects/p";
    makeDirectories(projectDir);
    // 1000 + 234 = 1234 bytes is the size expected for two_files.
    writeFile(projectDir + "/main", std::string(1000, 'm'));
    writeFile(projectDir + "/lib.so", std::string(234, 'l'));
    collectionState.dirMap["r_0"] = projectDir;
    collectionState.appMap["two_files"] = "Two Files";
    // Comes last, so a failed assertion in the helper leaves nothing of the setup to run; gtest
    // then skips the test body.
    load(kVersions);
  }

  // Clears the globals that still name the scratch directory, so that later tests do not inherit
  // them.
  void TearDown() override { resetProcessState(); }

  void load(const std::string& clientState) {
    writeFile(dir.file("client_state.xml"), clientState);
    beginClientStatePass();
    ASSERT_TRUE(loadClientState());
    ASSERT_TRUE(stateFromFile());
  }

  ScratchDir dir;
  std::string projectDir;
};

// What the identification of a result does with a version: its platform,
// then its download size from the files it lists.
void lookupAndSize(const std::string& app, int versionNum, const std::string& resultName,
                   const std::string& projectName, std::string& platform) {
  // The platform is filled in by this call, independent of whether the sizing after it succeeds.
  lookupAppVersion(app, versionNum, platform);
  recordAppDownloadSize(app, std::to_string(versionNum), resultName, projectName);
}

// Matches whole log lines with their time stamp and the number in parentheses, both of which vary
// between runs, and counts the matches as the distance between two iterators.
int sizeErrorLines(const std::string& standardError) {
  static const std::regex line(
      R"(\d\d:\d\d:\d\d \(\d+\): Erreur assignation taille application\n)");
  return static_cast<int>(
      std::distance(std::sregex_iterator(standardError.begin(), standardError.end(), line),
                    std::sregex_iterator()));
}

// The listed file gone does not exist, yet the other two are summed and nothing is logged. The
// second call offers another project name and a larger file, and the entry keeps both its old
// project and its old size.
TEST_F(AppVersionSize, ListedFilesAreMeasuredOnceAndPlatformReadEveryTime) {
  std::string platform;
  beginCaptureStderr();
  lookupAndSize("two_files", 100, "r_0", "Proj", platform);
  EXPECT_EQ(platform, "x86_64-pc-linux-gnu");
  EXPECT_EQ(collectionState.dlAppMap["two_files"], "Proj;two_files|Two Files;1234.000000");

  // Already measured: a changed file is not looked at again.
  writeFile(projectDir + "/main", std::string(5000, 'm'));
  // Emptied so that the next check proves the second call wrote the platform again.
  platform.clear();
  lookupAndSize("two_files", 100, "r_0", "Other", platform);
  EXPECT_EQ(platform, "x86_64-pc-linux-gnu");
  EXPECT_EQ(collectionState.dlAppMap["two_files"], "Proj;two_files|Two Files;1234.000000");
  EXPECT_EQ(endCaptureStderr(), "");
}

struct UnsizedCase {
  const char* name;
  const char* app;
  int versionNum;
  const char* platform;
};

// Adds the parameter interface to a fixture that already has the gtest base class, as
// TestWithParam would duplicate that base.
class UnsizedApp : public AppVersionSize, public ::testing::WithParamInterface<UnsizedCase> {};

// Nothing to size means nothing recorded, so every call tries (and logs) again.
TEST_P(UnsizedApp, LogsTheSizeErrorOnEveryCall) {
  // A leftover value must not survive: for an unknown version or application the lookup has to
  // overwrite it with an empty text.
  std::string platform = "stale";
  beginCaptureStderr();
  lookupAndSize(GetParam().app, GetParam().versionNum, "r_0", "Proj", platform);
  EXPECT_EQ(platform, GetParam().platform);
  lookupAndSize(GetParam().app, GetParam().versionNum, "r_0", "Proj", platform);
  EXPECT_EQ(platform, GetParam().platform);
  // Two calls give two lines, which shows that the first failure is not remembered.
  EXPECT_EQ(sizeErrorLines(endCaptureStderr()), 2);
  EXPECT_EQ(collectionState.dlAppMap.count(GetParam().app), 0u);
}

// In the first two cases the version exists and its platform is found although no size can be
// measured. In the last two there is no such version, so the platform is empty as well.
INSTANTIATE_TEST_SUITE_P(
    Table, UnsizedApp,
    ::testing::Values(UnsizedCase{"noFileRef", "no_files", 100, "no-files-platform"},
                      UnsizedCase{"allFilesMissing", "all_missing", 100, "all-missing-platform"},
                      UnsizedCase{"unknownVersion", "two_files", 101, ""},
                      UnsizedCase{"unknownApp", "absent", 100, ""}),
    [](const ::testing::TestParamInfo<UnsizedCase>& info) { return std::string(info.param.name); });

// The files exist, but their directory is found through the result name, which dirMap does not
// hold here.
TEST_F(AppVersionSize, UnknownResultDirectoryMeasuresNothing) {
  std::string platform;
  beginCaptureStderr();
  lookupAndSize("two_files", 100, "unknown_result", "Proj", platform);
  EXPECT_EQ(sizeErrorLines(endCaptureStderr()), 1);
  EXPECT_EQ(platform, "x86_64-pc-linux-gnu");
  EXPECT_EQ(collectionState.dlAppMap.count("two_files"), 0u);
  // The lookup must not create an entry, as operator[] on a standard map would for an absent key.
  EXPECT_EQ(collectionState.dirMap.count("unknown_result"), 0u);
}

}  // namespace
