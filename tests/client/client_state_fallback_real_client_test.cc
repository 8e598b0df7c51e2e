// A missing or half-written client_state.xml gives way to the real client's
// GUI RPC answer.
#include <gtest/gtest.h>

#include <string>

#include "client/client_link.h"
#include "client/client_state.h"
#include "state/process.h"
#include "support/client_state_fixture.h"
#include "support/fake_clock.h"
#include "support/process_reset.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"

namespace {

// The client answers get_state for every fallback; it is started once.
class ClientStateFallback : public ClientStateLoad {
 protected:
  // The project name "Over RPC" differs from the "From file" of the state files, so the name found
  // tells which source answered. A failed start is only recorded here, and the pointer stays set
  // for SetUp.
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
  // The base fixture runs first, so the port set here is the one that stays.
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
  // From 0 to 1, and unused when present is false.
  double keptFraction;  // of a complete state file
};

class BrokenStateFile : public ClientStateFallback,
                        public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenStateFile, FallsBackToTheClientOverRpc) {
  if (GetParam().present) {
    std::string whole = stateNamed("From file");
    // The product is cut down to whole bytes: of 1000 bytes, 0.99 keeps 990 and loses the end of
    // the closing root tag.
    writeFile(dir.file("client_state.xml"),
              whole.substr(0, static_cast<size_t>(whole.size() * GetParam().keptFraction)));
  }
  // A failure 100 s ago is past the request spacing, so the request must go out without a sleep.
  // Being non-zero, it also lets the check below show that the successful answer reset it to 0.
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
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, hence the run-together words in the table.
                           return std::string(info.param.name);
                         });

}  // namespace
