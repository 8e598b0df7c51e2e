// Lookups on client_state.xml: names that look like query syntax select
// exactly their own element, and application sizes are measured once.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "run/parameters.h"
#include "state/collection_state.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"

namespace {

class ClientStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    runParams = RunParameters();
    runParams.clientDataDir = dir.path();
    runParams.guiRpcPort = freeLoopbackPort();  // nothing answers there
    collectionState = CollectionState();
    lastFailedRequestTime = 0;
    discardClientState();
    ClientStateSource.clear();
  }
  void TearDown() override {
    discardClientState();
    ClientStateSource.clear();
    collectionState = CollectionState();
    runParams = RunParameters();
  }

  void load(const std::string& clientState) {
    writeFile(dir.file("client_state.xml"), clientState);
    stateLoaded = false;
    ASSERT_TRUE(loadClientState());
    ASSERT_EQ(ClientStateSource, "file");
  }

  ScratchDir dir;
};

const std::vector<std::string> kHostileNames = {
    "it's",           "say \"hi\"",   "a]b",   "' or '1'='1", "\" or \"1\"=\"1",
    "x') or ('1'='1", "]|//app[name", "$name", "a&b<c>",
};

TEST_F(ClientStateFile, HostileNamesSelectExactlyTheirOwnElements) {
  // A plain element stands first in document order: a name that widened its
  // query would answer with it.
  SandboxProject project;
  project.masterUrl = "http://127.0.0.1/' or '1'='1/";
  project.apps.clear();
  project.apps.push_back(SandboxApp{"plain", "Plain", 100, "plain-platform", 1.0, "", ""});
  project.jobs.push_back(sandboxJob("plain_wu", "plain"));
  for (size_t i = 0; i < kHostileNames.size(); ++i) {
    std::string n = std::to_string(i);
    project.apps.push_back(
        SandboxApp{kHostileNames[i], "friendly " + n, 100, "platform-" + n, 1.0, "", ""});
    project.jobs.push_back(sandboxJob(kHostileNames[i], kHostileNames[i]));
    collectionState.dlAppMap[kHostileNames[i]] = "measured earlier";
  }
  load(sandboxClientState(project));

  std::string answer;
  lookupProjectName("http://127.0.0.1/' or '1'='1/", answer);
  EXPECT_EQ(answer, "Sandbox Project");
  lookupProjectName("http://127.0.0.1/", answer);
  EXPECT_EQ(answer, "");
  for (size_t i = 0; i < kHostileNames.size(); ++i) {
    const std::string& name = kHostileNames[i];
    std::string n = std::to_string(i);
    lookupAppName(name, answer);
    EXPECT_EQ(answer, name) << "work unit " << name;
    lookupUserFriendlyName(name, answer);
    EXPECT_EQ(answer, "friendly " + n) << "app " << name;
    lookupAppVersion(name, 100, "r", "p", answer);
    EXPECT_EQ(answer, "platform-" + n) << "app version " << name;
  }

  // With only the plain elements present, the hostile names find nothing.
  project.apps.resize(1);
  project.jobs.resize(1);
  load(sandboxClientState(project));
  for (const std::string& name : kHostileNames) {
    lookupAppName(name, answer);
    EXPECT_EQ(answer, "") << "work unit " << name;
    lookupUserFriendlyName(name, answer);
    EXPECT_EQ(answer, "") << "app " << name;
    lookupAppVersion(name, 100, "r", "p", answer);
    EXPECT_EQ(answer, "") << "app version " << name;
    lookupProjectName(name, answer);
    EXPECT_EQ(answer, "") << "project " << name;
  }
}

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

class AppVersionSize : public ClientStateFile {
 protected:
  void SetUp() override {
    ClientStateFile::SetUp();
    projectDir = dir.path() + "/projects/p";
    makeDirectories(projectDir);
    writeFile(projectDir + "/main", std::string(1000, 'm'));
    writeFile(projectDir + "/lib.so", std::string(234, 'l'));
    collectionState.dirMap["r_0"] = projectDir;
    collectionState.appMap["two_files"] = "Two Files";
    load(kVersions);
  }

  std::string projectDir;
};

int sizeErrorLines(const std::string& standardError) {
  static const std::regex line(
      R"(\d\d:\d\d:\d\d \(\d+\): Erreur assignation taille application\n)");
  return static_cast<int>(
      std::distance(std::sregex_iterator(standardError.begin(), standardError.end(), line),
                    std::sregex_iterator()));
}

TEST_F(AppVersionSize, ListedFilesAreMeasuredOnceAndPlatformReadEveryTime) {
  std::string platform;
  ::testing::internal::CaptureStderr();
  lookupAppVersion("two_files", 100, "r_0", "Proj", platform);
  EXPECT_EQ(platform, "x86_64-pc-linux-gnu");
  EXPECT_EQ(collectionState.dlAppMap["two_files"], "Proj;two_files|Two Files;1234.000000");

  // Already measured: a changed file is not looked at again.
  writeFile(projectDir + "/main", std::string(5000, 'm'));
  platform.clear();
  lookupAppVersion("two_files", 100, "r_0", "Other", platform);
  EXPECT_EQ(platform, "x86_64-pc-linux-gnu");
  EXPECT_EQ(collectionState.dlAppMap["two_files"], "Proj;two_files|Two Files;1234.000000");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

struct UnsizedCase {
  const char* name;
  const char* app;
  int versionNum;
  const char* platform;
};

class UnsizedApp : public AppVersionSize, public ::testing::WithParamInterface<UnsizedCase> {};

// Nothing to size means nothing recorded, so every call tries (and logs) again.
TEST_P(UnsizedApp, LogsTheSizeErrorOnEveryCall) {
  std::string platform = "stale";
  ::testing::internal::CaptureStderr();
  lookupAppVersion(GetParam().app, GetParam().versionNum, "r_0", "Proj", platform);
  EXPECT_EQ(platform, GetParam().platform);
  lookupAppVersion(GetParam().app, GetParam().versionNum, "r_0", "Proj", platform);
  EXPECT_EQ(platform, GetParam().platform);
  EXPECT_EQ(sizeErrorLines(::testing::internal::GetCapturedStderr()), 2);
  EXPECT_EQ(collectionState.dlAppMap.count(GetParam().app), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnsizedApp,
    ::testing::Values(UnsizedCase{"noFileRef", "no_files", 100, "no-files-platform"},
                      UnsizedCase{"allFilesMissing", "all_missing", 100, "all-missing-platform"},
                      UnsizedCase{"unknownVersion", "two_files", 101, ""},
                      UnsizedCase{"unknownApp", "absent", 100, ""}),
    [](const ::testing::TestParamInfo<UnsizedCase>& info) { return std::string(info.param.name); });

TEST_F(AppVersionSize, UnknownResultDirectoryMeasuresNothing) {
  std::string platform;
  ::testing::internal::CaptureStderr();
  lookupAppVersion("two_files", 100, "unknown_result", "Proj", platform);
  EXPECT_EQ(sizeErrorLines(::testing::internal::GetCapturedStderr()), 1);
  EXPECT_EQ(platform, "x86_64-pc-linux-gnu");
  EXPECT_EQ(collectionState.dlAppMap.count("two_files"), 0u);
  EXPECT_EQ(collectionState.dirMap.count("unknown_result"), 0u);
}

}  // namespace
