// ClientLink against Debian's real BOINC client, run privately with a local
// project and no task: every request the application makes is accepted without
// authorisation and parsed into its answer object.
#include <gtest/gtest.h>

#include "client/client_link.h"
#include "state/process.h"
#include "support/process_reset.h"
#include "support/real_client.h"

namespace {

TEST(ClientLinkRealClient, EveryRequestSucceedsAndFillsItsObject) {
  RealClient client{SandboxProject()};
  ASSERT_TRUE(client.start()) << client.eventLog();
  runParams().guiRpcPort = client.port();
  clientLink().lastFailedRequestTime = 0;
  // Stale answers from an earlier cycle must not survive a successful request.
  clientLink().activeResults.results.push_back(new RESULT);
  clientLink().allResults.results.push_back(new RESULT);
  clientLink().clientStatus = CC_STATUS();
  clientLink().clientHostInfo = HOST_INFO();

  EXPECT_EQ(7, fetchClientVersion());
  EXPECT_EQ(0, fetchCcStatus());
  EXPECT_GE(clientLink().clientStatus.task_mode, 1);  // always, auto or never
  EXPECT_EQ(0, fetchHostInfo());
  EXPECT_GT(clientLink().clientHostInfo.p_ncpus, 0);
  EXPECT_STRNE("", clientLink().clientHostInfo.p_model);
  EXPECT_EQ(0, fetchActiveResults());
  EXPECT_TRUE(clientLink().activeResults.results.empty());
  EXPECT_EQ(0, fetchAllResults());
  EXPECT_TRUE(clientLink().allResults.results.empty());
  EXPECT_EQ(0, fetchState());
  EXPECT_FALSE(clientLink().rpcState.platforms.empty());
  EXPECT_GT(clientLink().rpcState.host_info.p_ncpus, 0);

  client.stop();
  resetProcessState();
  clientLink().rpcState.clear();
}

}  // namespace
