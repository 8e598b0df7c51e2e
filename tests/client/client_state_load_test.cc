// Loading the client's state: the file is parsed once per pass, a missing or
// half-written file gives way to the client's GUI RPC answer, and a load that
// finds neither is reported and recorded as a failed request.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"
#include "support/stderr_capture.h"

namespace {

std::string stateNamed(const std::string& projectName) {
  SandboxProject project;
  project.name = projectName;
  return sandboxClientState(project);
}

class ClientStateLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    runParams = RunParameters();
    runParams.clientDataDir = dir.path();
    runParams.guiRpcPort = freeLoopbackPort();  // nothing answers there
    lastFailedRequestTime = 0;
    discardClientState();
    clientStateSource = ClientStateSource::kNone;
    rpcState.clear();
  }
  void TearDown() override {
    discardClientState();
    clientStateSource = ClientStateSource::kNone;
    lastFailedRequestTime = 0;
    rpcState.clear();
    runParams = RunParameters();
  }

  std::string projectName() {
    std::string name;
    lookupProjectName("http://127.0.0.1/sandbox/", name);
    return name;
  }

  ScratchDir dir;
  FakeClock clock;
  FakeClockGuard clockGuard{clock};
};

TEST_F(ClientStateLoad, FileIsParsedOncePerPass) {
  writeFile(dir.file("client_state.xml"), stateNamed("First"));
  lastFailedRequestTime = clock.seconds() - 100;  // a file load leaves it alone
  ASSERT_TRUE(loadClientState());
  EXPECT_EQ(clientStateSource, ClientStateSource::kFile);
  EXPECT_TRUE(stateLoaded);
  EXPECT_EQ(lastFailedRequestTime, clock.seconds() - 100);
  EXPECT_EQ(projectName(), "First");

  // Until the pass is over the parsed copy answers, whatever the file holds.
  writeFile(dir.file("client_state.xml"), stateNamed("Second"));
  ASSERT_TRUE(loadClientState());
  EXPECT_EQ(projectName(), "First");

  stateLoaded = false;
  ASSERT_TRUE(loadClientState());
  EXPECT_EQ(projectName(), "Second");

  // A new cycle discards the document and loads again.
  writeFile(dir.file("client_state.xml"), stateNamed("Third"));
  discardClientState();
  ASSERT_TRUE(loadClientState());
  EXPECT_EQ(projectName(), "Third");
}

const std::regex kStateErrorLine(R"(Erreur reception state \(\d\d:\d\d:\d\d \(\d+\):\)\n$)");

TEST_F(ClientStateLoad, NoFileAndNoClientFailsAndRecordsTheFailure) {
  clientStateSource = ClientStateSource::kFile;
  StderrCapture captured;
  EXPECT_FALSE(loadClientState());
  EXPECT_FALSE(stateLoaded);
  EXPECT_EQ(clientStateSource, ClientStateSource::kFile);
  EXPECT_EQ(lastFailedRequestTime, clock.seconds());
  EXPECT_TRUE(std::regex_search(captured.text(), kStateErrorLine)) << captured.text();

  // The next attempt, a second later, waits out the request spacing first.
  clock.advanceSeconds(1);
  EXPECT_FALSE(loadClientState());
  EXPECT_EQ(clock.sleeps, std::vector<long long>{30000});
  EXPECT_EQ(lastFailedRequestTime, clock.seconds());
}

// The client answers get_state for every fallback; it is started once.
class ClientStateFallback : public ClientStateLoad {
 protected:
  static void SetUpTestSuite() {
    SandboxProject project;
    project.name = "Over RPC";
    SandboxJob job = sandboxJob("wu_a");
    job.suspended = true;
    project.jobs.push_back(job);
    client = new RealClient(project);
    if (!client->start()) ADD_FAILURE() << "the client did not start\n" << client->eventLog();
  }
  static void TearDownTestSuite() {
    delete client;
    client = nullptr;
  }
  void SetUp() override {
    ClientStateLoad::SetUp();
    runParams.guiRpcPort = client->port();
  }

  static RealClient* client;
};
RealClient* ClientStateFallback::client = nullptr;

struct BrokenFile {
  const char* name;
  bool present;
  double keptFraction;  // of a complete state file
};

class BrokenStateFile : public ClientStateFallback,
                        public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenStateFile, FallsBackToTheClientOverRpc) {
  if (GetParam().present) {
    std::string whole = stateNamed("From file");
    writeFile(dir.file("client_state.xml"),
              whole.substr(0, static_cast<size_t>(whole.size() * GetParam().keptFraction)));
  }
  lastFailedRequestTime = clock.seconds() - 100;
  ASSERT_TRUE(loadClientState());
  EXPECT_TRUE(stateLoaded);
  EXPECT_EQ(clientStateSource, ClientStateSource::kRpc);
  EXPECT_EQ(lastFailedRequestTime, 0);
  EXPECT_EQ(projectName(), "Over RPC");
  EXPECT_TRUE(clock.sleeps.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenStateFile,
                         ::testing::Values(BrokenFile{"missing", false, 0},
                                           BrokenFile{"empty", true, 0},
                                           BrokenFile{"cutInTheMiddle", true, 0.5},
                                           BrokenFile{"cutBeforeTheRootEnds", true, 0.99}),
                         [](const ::testing::TestParamInfo<BrokenFile>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
