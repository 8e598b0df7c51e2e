// ClientLink against the fake GUI RPC server: what a real client cannot be
// made to do (refuse, hang, break off a reply), the request spacing on the
// fake clock, and what each operation puts on the wire.
#include "client/client_link.h"

#include <error_numbers.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "state/process.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_server.h"
#include "support/process_reset.h"
#include "support/stderr_capture.h"

namespace {

struct Operation {
  const char* name;
  int (*fetch)();
  const char* tag;  // the request it sends
  bool spaced;      // waits after a recent failure
};

const Operation kOperations[] = {
    {"fetchClientVersion", fetchClientVersion, "exchange_versions", false},
    {"fetchCcStatus", fetchCcStatus, "get_cc_status", true},
    {"fetchHostInfo", fetchHostInfo, "get_host_info", true},
    {"fetchActiveResults", fetchActiveResults, "get_results", true},
    {"fetchAllResults", fetchAllResults, "get_results", true},
    {"fetchState", fetchState, "get_state", true},
};

const char kSleepLine[] = " Mise en veille (derniere requete date de moins de 30 secondes\n";
const char kCantConnect[] = " can't connect to localhost";

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ClientLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.reply("exchange_versions", readTestData("rpc/exchange_versions.xml"));
    server.reply("get_cc_status", readTestData("rpc/get_cc_status.xml"));
    server.reply("get_host_info", readTestData("rpc/get_host_info.xml"));
    server.reply("get_results", readTestData("rpc/get_results_active.xml"));
    server.reply("get_state", readTestData("rpc/get_state.xml"));
    runParams().guiRpcPort = server.port();
    clientLink().lastFailedRequestTime = 0;
  }
  void TearDown() override {
    resetProcessState();
    clientLink().lastFailedRequestTime = 0;
    clientLink().clientReceiveTimeoutMillis = 30000;
    clientLink().activeResults.clear();
    clientLink().allResults.clear();
    clientLink().rpcState.clear();
  }

  FakeRpcServer server;
  // A failed request spaces the next one by 31 s; on this clock that wait
  // passes at once. Tests that look at the spacing install their own.
  FakeClock clock;
  FakeClockGuard clockGuard{clock};
};

TEST_F(ClientLinkTest, EachOperationSendsItsRequestAndFillsItsObject) {
  EXPECT_EQ(7, fetchClientVersion());
  EXPECT_NE(std::string::npos, server.lastRequest().find("<name>Vantrel</name>"));

  EXPECT_EQ(0, fetchCcStatus());
  EXPECT_EQ(2, clientLink().clientStatus.network_status);

  EXPECT_EQ(0, fetchHostInfo());
  EXPECT_NE(std::string(clientLink().clientHostInfo.p_model), "");

  EXPECT_EQ(0, fetchActiveResults());
  EXPECT_NE(std::string::npos, server.lastRequest().find("<active_only>1</active_only>"));
  EXPECT_EQ(2u, clientLink().activeResults.results.size());

  server.reply("get_results", readTestData("rpc/get_results_all.xml"));
  EXPECT_EQ(0, fetchAllResults());
  EXPECT_EQ(std::string::npos, server.lastRequest().find("<active_only>1</active_only>"));
  EXPECT_EQ(3u, clientLink().allResults.results.size());

  EXPECT_EQ(0, fetchState());
  EXPECT_FALSE(clientLink().rpcState.projects.empty());
  EXPECT_FALSE(clientLink().rpcState.wus.empty());

  // One connection per request.
  EXPECT_EQ(6, server.connectionCount());
  EXPECT_EQ(6, server.totalRequests());
}

TEST(ClientLinkPort, ZeroMeansTheStandardPort) {
  FakeRpcServer standard(31416);
  if (standard.port() == 0) GTEST_SKIP() << "port 31416 is in use on this host";
  standard.reply("get_cc_status", readTestData("rpc/get_cc_status.xml"));
  runParams().guiRpcPort = 0;
  clientLink().lastFailedRequestTime = 0;
  EXPECT_EQ(0, fetchCcStatus());
  EXPECT_EQ(1, standard.requestCount("get_cc_status"));
  resetProcessState();
}

// The spacing rule, on the fake clock: T is the second of the last failure.
TEST_F(ClientLinkTest, SpacingAfterAFailureOnTheFakeClock) {
  struct Case {
    const char* name;
    bool failed;  // a failure recorded at T (else clientLink().lastFailedRequestTime is 0)
    long long nowOffset;
    std::vector<long long> sleeps;
  } cases[] = {
      {"no failure recorded", false, 0, {}},
      {"request in the second of the failure", true, 0, {31000}},
      {"request 30 s after", true, 30, {1000}},
      {"request 31 s after", true, 31, {}},
      {"request long after", true, 500, {}},
  };
  for (const Operation& operation : kOperations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(operation.name) + ": " + c.name);
      FakeClock clock;
      long long t = clock.seconds();
      clock.advanceSeconds(c.nowOffset);
      clientLink().lastFailedRequestTime = c.failed ? t : 0;
      int requestsBefore = server.totalRequests();
      std::string loggedBeforeSleep;
      int requestsDuringSleep = -1;
      StderrCapture captured;
      clock.onSleep = [&](FakeClock&) {
        loggedBeforeSleep = captured.text();
        requestsDuringSleep = server.totalRequests();
      };
      long long before = clientLink().lastFailedRequestTime;
      {
        FakeClockGuard guard(clock);
        operation.fetch();
      }
      std::vector<long long> expected = operation.spaced ? c.sleeps : std::vector<long long>{};
      EXPECT_EQ(expected, clock.sleeps);
      // A spaced request records its outcome: the client answered.
      EXPECT_EQ(operation.spaced ? 0 : before, clientLink().lastFailedRequestTime);
      EXPECT_EQ(requestsBefore + 1, server.totalRequests());
      if (expected.empty()) {
        EXPECT_EQ(0, occurrences(captured.text(), kSleepLine));
      } else {
        // Sleep first, with nothing sent, then the line, then the request.
        EXPECT_EQ(requestsBefore, requestsDuringSleep);
        EXPECT_EQ("", loggedBeforeSleep);
        EXPECT_EQ(1, occurrences(captured.text(), kSleepLine));
      }
    }
  }
}

TEST_F(ClientLinkTest, ClientNotRunningGivesMinusOneAndUnterminatedLines) {
  server.stop();
  StderrCapture captured;
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    clientLink().lastFailedRequestTime = 0;  // no spacing: only the connection's own line
    clock.advanceSeconds(1);
    EXPECT_EQ(-1, operation.fetch());
    // A spaced request records the second of its failure for the next one.
    EXPECT_EQ(operation.spaced ? clock.seconds() : 0, clientLink().lastFailedRequestTime);
  }
  clientLink().lastFailedRequestTime = 0;
  runParams().guiRpcPort = unusedLoopbackPort();
  EXPECT_EQ(-1, fetchCcStatus());
  // No line feed: consecutive failures run on one line of standard error,
  // and nothing else (such as a library's own complaint) is written.
  std::string text = captured.text();
  EXPECT_TRUE(std::regex_match(
      text, std::regex("(\\d\\d:\\d\\d:\\d\\d \\(\\d+\\): can't connect to localhost){7}")))
      << text;
}

TEST_F(ClientLinkTest, ClientThatNeverAnswersFailsOnTheReceiveTimeout) {
  clientLink().clientReceiveTimeoutMillis = 200;
  FakeRpcScript hang;
  hang.behaviour = FakeRpcBehaviour::kHang;
  for (const char* tag : {"get_cc_status", "exchange_versions"}) server.script(tag, hang);
  EXPECT_EQ(ERR_READ, fetchCcStatus());
  EXPECT_EQ(0, fetchClientVersion());  // connected: the missing version reads 0
  EXPECT_EQ(1, server.requestCount("get_cc_status"));
}

TEST_F(ClientLinkTest, FailedRequestsReturnTheLibraryCode) {
  FakeRpcScript garbage;
  garbage.behaviour = FakeRpcBehaviour::kGarbage;
  server.script("get_host_info", garbage);
  EXPECT_EQ(ERR_XML_PARSE, fetchHostInfo());

  FakeRpcScript cut;
  cut.behaviour = FakeRpcBehaviour::kCloseMidReply;
  cut.reply = readTestData("rpc/get_cc_status.xml");
  server.script("get_cc_status", cut);
  EXPECT_EQ(ERR_READ, fetchCcStatus());
}

// A request that connected and then failed leaves no stale answer behind; a
// connection failure keeps the previous one.
TEST_F(ClientLinkTest, ConnectedThenFailedEmptiesTheListButRefusedKeepsIt) {
  ASSERT_EQ(0, fetchActiveResults());
  ASSERT_EQ(2u, clientLink().activeResults.results.size());
  ASSERT_EQ(0, fetchState());
  ASSERT_FALSE(clientLink().rpcState.results.empty());

  FakeRpcScript cut;
  cut.behaviour = FakeRpcBehaviour::kCloseMidReply;
  cut.reply = readTestData("rpc/get_results_active.xml");
  server.script("get_results", cut);
  cut.reply = readTestData("rpc/get_state.xml");
  server.script("get_state", cut);
  EXPECT_EQ(ERR_READ, fetchActiveResults());
  EXPECT_TRUE(clientLink().activeResults.results.empty());
  EXPECT_EQ(ERR_READ, fetchState());
  EXPECT_TRUE(clientLink().rpcState.results.empty());
  EXPECT_TRUE(clientLink().rpcState.projects.empty());

  server.reply("get_results", readTestData("rpc/get_results_active.xml"));
  server.reply("get_state", readTestData("rpc/get_state.xml"));
  ASSERT_EQ(0, fetchActiveResults());
  ASSERT_EQ(0, fetchState());
  server.stop();
  StderrCapture quiet;
  EXPECT_EQ(-1, fetchActiveResults());
  EXPECT_EQ(2u, clientLink().activeResults.results.size());
  EXPECT_EQ(-1, fetchState());
  EXPECT_FALSE(clientLink().rpcState.results.empty());
}

}  // namespace
