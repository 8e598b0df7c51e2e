// The process-wide answers at the end of a process. RESULTS and CC_STATE free
// their entries only when cleared; a process that ends holding answers must
// not leave them behind. The leak check of the sanitizer build ends such a
// child with a failure status; elsewhere this shows that ending is clean.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/client_link.h"
#include "state/process.h"
#include "support/fake_rpc_server.h"
#include "support/process_reset.h"

namespace {

TEST(ClientLinkExitTest, AProcessEndingWithAnswersLeavesNothingBehind) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  FakeRpcServer server;
  server.reply("get_results", readTestData("rpc/get_results_all.xml"));
  server.reply("get_state", readTestData("rpc/get_state.xml"));
  runParams().guiRpcPort = server.port();

  EXPECT_EXIT(
      {
        bool answered = fetchActiveResults() == 0 && fetchAllResults() == 0 && fetchState() == 0 &&
                        !clientLink().allResults.results.empty() &&
                        !clientLink().rpcState.results.empty();
        std::exit(answered ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  resetProcessState();
}

}  // namespace
