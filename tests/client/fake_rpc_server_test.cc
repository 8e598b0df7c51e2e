// The fake GUI RPC server speaks the wire format BOINC's own RPC client
// expects: these cases drive it with RPC_CLIENT directly.
#include "support/fake_rpc_server.h"

#include <error_numbers.h>
#include <gtest/gtest.h>
#include <gui_rpc_client.h>

TEST(FakeRpcServer, AnswersRecordedRepliesPerRequestTag) {
  FakeRpcServer server;
  // Each canned reply is tied to the tag of the request it answers, and both are in place before
  // the client connects.
  server.reply("get_cc_status", readTestData("rpc/get_cc_status.xml"));
  server.reply("get_results", readTestData("rpc/get_results_active.xml"));

  RPC_CLIENT rpc;
  ASSERT_EQ(0, rpc.init("127.0.0.1", server.port()));
  CC_STATUS status;
  EXPECT_EQ(0, rpc.get_cc_status(status));
  RESULTS results;
  EXPECT_EQ(0, rpc.get_results(results, true));
  EXPECT_EQ(2u, results.results.size());
  results.clear();  // RESULTS frees its entries only here
  // The true passed to get_results has to show up on the wire as active_only 1. This was the
  // latest request, so lastRequest still holds it.
  EXPECT_NE(std::string::npos, server.lastRequest().find("<active_only>1</active_only>"));
  rpc.close();

  EXPECT_EQ(1, server.requestCount("get_cc_status"));
  EXPECT_EQ(1, server.requestCount("get_results"));
  EXPECT_EQ(2, server.totalRequests());
  // Both requests travel over the one connection that init opened: two requests, one connection.
  EXPECT_EQ(1, server.connectionCount());
}

TEST(FakeRpcServer, BrokenRepliesFailInTheLibrary) {
  FakeRpcServer server;
  FakeRpcScript cut;
  cut.behaviour = FakeRpcBehaviour::kCloseMidReply;
  cut.reply = readTestData("rpc/get_host_info.xml");
  FakeRpcScript garbage;
  garbage.behaviour = FakeRpcBehaviour::kGarbage;
  struct Case {
    const char* name;
    FakeRpcScript script;
    // The library's own error code tells the two failures apart: a cut reply fails while reading,
    // garbage only once it reaches the parser.
    int expected;
  } cases[] = {{"close mid reply", cut, ERR_READ}, {"garbage", garbage, ERR_XML_PARSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tag gets its script anew in each round and a new client connects, hence two connections
    // at the end.
    server.script("get_host_info", c.script);
    RPC_CLIENT rpc;
    ASSERT_EQ(0, rpc.init("127.0.0.1", server.port()));
    HOST_INFO host;
    EXPECT_EQ(c.expected, rpc.get_host_info(host));
    rpc.close();
  }
  EXPECT_EQ(2, server.connectionCount());
}

TEST(FakeRpcServer, StoppedServerRefusesConnections) {
  FakeRpcServer server;
  // The port is read while the server still runs, so that the refused attempt goes to an address
  // that was just in use.
  int port = server.port();
  server.stop();
  RPC_CLIENT rpc;
  EXPECT_NE(0, rpc.init("127.0.0.1", port));
  EXPECT_NE(0, rpc.init("127.0.0.1", unusedLoopbackPort()));
}
