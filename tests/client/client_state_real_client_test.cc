// The client-state lookups against a real BOINC client: the state file it
// writes and the state it answers over GUI RPC give the same answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "observe/app_download_size.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/child_process.h"
#include "support/process_reset.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"
#include "support/stderr_capture.h"

namespace {

struct Answers {
  std::vector<std::string> projectNames;
  std::vector<bool> nonCpuIntensiveFlags;
  std::vector<std::string> hostIds;
  std::vector<std::string> appNames;
  std::vector<std::string> userFriendlyNames;
  std::vector<std::string> platforms;
};

const std::vector<std::string> kUrls = {"http://127.0.0.1/sandbox/", "http://127.0.0.1/sandbox",
                                        "http://127.0.0.1/other/"};
const std::vector<std::string> kWorkUnits = {"wu_work", "wu_probe", "wu_absent"};
const std::vector<std::string> kApps = {"sbworker", "sbprobe", "absent"};
struct VersionQuery {
  std::string app;
  int versionNum;
};
const std::vector<VersionQuery> kVersions = {
    {"sbworker", 100}, {"sbprobe", 207}, {"sbprobe", 100}, {"absent", 100}};

Answers askEverything() {
  Answers answers;
  std::string text;
  for (const std::string& url : kUrls) {
    lookupProjectName(url, text);
    answers.projectNames.push_back(text);
    lookupNonCpuIntensive(url);
    answers.nonCpuIntensiveFlags.push_back(clientLink().nonCpuIntensive);
    lookupHostId(url, text);
    answers.hostIds.push_back(text);
  }
  for (const std::string& workUnit : kWorkUnits) {
    lookupAppName(workUnit, text);
    answers.appNames.push_back(text);
  }
  for (const std::string& app : kApps) {
    lookupUserFriendlyName(app, text);
    answers.userFriendlyNames.push_back(text);
  }
  for (const VersionQuery& query : kVersions) {
    lookupAppVersion(query.app, query.versionNum, text);
    // As the identification of a result does: the size only from the file.
    if (stateFromFile()) {
      recordAppDownloadSize(query.app, std::to_string(query.versionNum), "wu_work_0",
                            "Sandbox Project");
    }
    answers.platforms.push_back(text);
  }
  return answers;
}

TEST(ClientStateFromRealClient, FileAndRpcSourcesAnswerAlike) {
  SandboxProject project;
  project.hostId = 12;
  project.nonCpuIntensive = true;
  SandboxApp probe;
  probe.name = "sbprobe";
  probe.userFriendlyName = "Sonde \"bac a sable\"";
  probe.versionNum = 207;
  probe.platform = "i686-pc-linux-gnu";
  project.apps.push_back(probe);
  // Suspended jobs never start, so the client stops at once.
  for (SandboxJob job : {sandboxJob("wu_work"), sandboxJob("wu_probe", "sbprobe")}) {
    job.suspended = true;
    project.jobs.push_back(job);
  }

  RealClient client(project);
  ASSERT_TRUE(client.start()) << client.eventLog();
  // Once the client has replaced its state file, the file is the client's
  // own, not the one written for it.
  ASSERT_TRUE(waitFor([&] { return fileExists(client.dataDir() + "/client_state_prev.xml"); }, 30))
      << client.eventLog();
  ASSERT_TRUE(waitFor([&] { return fileExists(client.dataDir() + "/client_state.xml"); }, 10));

  runParams().guiRpcPort = client.port();
  clientLink().lastFailedRequestTime = 0;
  collectionState() = CollectionState();
  collectionState().dirMap["wu_work_0"] = client.projectDir();
  collectionState().appMap["sbworker"] = "sbworker (sandbox)";

  // A load that meets the client in the middle of replacing its file
  // answers over RPC instead; only a load from the file is wanted here.
  runParams().clientDataDir = client.dataDir();
  ASSERT_TRUE(waitFor(
      [] {
        clientLink().stateLoaded = false;
        return loadClientState() && stateFromFile();
      },
      10));
  Answers fromFile;
  {
    StderrCapture quiet;  // the unknown application's size error
    fromFile = askEverything();
  }

  std::uintmax_t workerSize =
      std::filesystem::file_size(client.projectDir() + "/sbworker_100_x86_64-pc-linux-gnu");
  EXPECT_EQ(collectionState().dlAppMap["sbworker"], "Sandbox Project;sbworker|sbworker (sandbox);" +
                                                        std::to_string(workerSize) + ".000000");
  collectionState().dlAppMap.clear();

  // Without a readable file the same questions go to the client over GUI RPC.
  ScratchDir noFile;
  runParams().clientDataDir = noFile.path();
  clientLink().stateLoaded = false;
  ASSERT_TRUE(loadClientState());
  ASSERT_EQ(clientLink().clientStateSource, ClientStateSource::kRpc);
  Answers fromRpc = askEverything();
  EXPECT_TRUE(collectionState().dlAppMap.empty());

  EXPECT_EQ(fromFile.projectNames, (std::vector<std::string>{"Sandbox Project", "", ""}));
  EXPECT_EQ(fromFile.nonCpuIntensiveFlags, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(fromFile.hostIds, (std::vector<std::string>{"12", "", ""}));
  EXPECT_EQ(fromFile.appNames, (std::vector<std::string>{"sbworker", "sbprobe", ""}));
  EXPECT_EQ(fromFile.userFriendlyNames,
            (std::vector<std::string>{"sbworker (sandbox)", "Sonde \"bac a sable\"", ""}));
  EXPECT_EQ(fromFile.platforms,
            (std::vector<std::string>{"x86_64-pc-linux-gnu", "i686-pc-linux-gnu", "", ""}));

  EXPECT_EQ(fromRpc.projectNames, fromFile.projectNames);
  EXPECT_EQ(fromRpc.nonCpuIntensiveFlags, fromFile.nonCpuIntensiveFlags);
  EXPECT_EQ(fromRpc.hostIds, fromFile.hostIds);
  EXPECT_EQ(fromRpc.appNames, fromFile.appNames);
  EXPECT_EQ(fromRpc.userFriendlyNames, fromFile.userFriendlyNames);
  EXPECT_EQ(fromRpc.platforms, fromFile.platforms);

  resetProcessState();
  collectionState() = CollectionState();
  clientLink().stateLoaded = false;
  clientLink().clientStateSource = ClientStateSource::kNone;
}

}  // namespace
