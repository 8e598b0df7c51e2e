// The end-of-task scan for newly received work: the client's list of all
// results comes from the fake GUI RPC server, its state from a crafted
// client_state.xml.
#include "observe/new_work.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "observe/finished_work.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_server.h"
#include "support/stage_fixture.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const char kSandbox[] = "http://127.0.0.1/sandbox/";
const char kOther[] = "http://127.0.0.1/other/";

// Two projects; the sandbox runs a worker and a probe application.
const char kStateBody[] =
    "<project>\n  <master_url>http://127.0.0.1/sandbox/</master_url>\n"
    "  <project_name>Sandbox</project_name>\n</project>\n"
    "<project>\n  <master_url>http://127.0.0.1/other/</master_url>\n"
    "  <project_name>Other</project_name>\n</project>\n"
    "<app>\n  <name>sbworker</name>\n  <user_friendly_name>Worker</user_friendly_name>\n</app>\n"
    "<app>\n  <name>sbprobe</name>\n  <user_friendly_name>Probe</user_friendly_name>\n</app>\n"
    "<app>\n  <name>nameless</name>\n</app>\n"
    "<workunit>\n  <name>w1</name>\n  <app_name>sbworker</app_name>\n</workunit>\n"
    "<workunit>\n  <name>w2</name>\n  <app_name>sbworker</app_name>\n</workunit>\n"
    "<workunit>\n  <name>w3</name>\n  <app_name>sbworker</app_name>\n</workunit>\n"
    "<workunit>\n  <name>p1</name>\n  <app_name>sbprobe</app_name>\n</workunit>\n"
    "<workunit>\n  <name>n1</name>\n  <app_name>nameless</app_name>\n</workunit>\n";

RpcResult received(const std::string& name, const std::string& wuName, double at,
                   const std::string& url = kSandbox) {
  RpcResult result;
  result.name = name;
  result.wuName = wuName;
  result.projectUrl = url;
  result.receivedTime = at;
  return result;
}

class NewWork : public StageFixture {
 protected:
  void SetUp() override {
    StageFixture::SetUp();
    runParams().guiRpcPort = server.port();
    writeClientStateBody(kStateBody);
    collectionState().lastNewWu = 1000;
  }

  FakeClock clock;
  FakeClockGuard clockGuard{clock};
  FakeRpcServer server;
};

TEST_F(NewWork, CountsByGroupOfResultsReceivedAfterTheBoundary) {
  const std::string now = std::to_string(1700000000LL);
  struct Case {
    const char* what;
    std::vector<RpcResult> results;
    std::vector<std::string> seenByActivePass;  // in delaiMap, counted there
    CountMap countedByActivePass;
    std::string records;
  };
  const std::vector<Case> cases = {
      {"nothing new", {received("a_0", "w1", 999), received("b_0", "w2", 1000)}, {}, {}, ""},
      {"three of one application",
       {received("a_0", "w1", 1001), received("b_0", "w2", 1000.5), received("c_0", "w3", 2000)},
       {},
       {},
       now + ";New_wu;Sandbox;sbworker|Worker;3\n"},
      {"one seen by the active pass, one by the scan",
       {received("a_0", "w1", 1001), received("b_0", "w2", 1002)},
       {"a_0"},
       {{"Sandbox;sbworker|Worker", 1}},
       now + ";New_wu;Sandbox;sbworker|Worker;2\n"},
      {"received exactly at the boundary", {received("a_0", "w1", 1000)}, {}, {}, ""},
      {"two applications in key order",
       {received("a_0", "w1", 1001), received("p_0", "p1", 1001), received("b_0", "w2", 1001)},
       {},
       {},
       now + ";New_wu;Sandbox;sbprobe|Probe;1\n" + now + ";New_wu;Sandbox;sbworker|Worker;2\n"},
      {"two projects",
       {received("z_0", "w1", 1001, kOther), received("a_0", "w1", 1001)},
       {},
       {},
       now + ";New_wu;Other;sbworker|Worker;1\n" + now + ";New_wu;Sandbox;sbworker|Worker;1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetAll();
    writeClientStateBody(kStateBody);
    runParams().guiRpcPort = server.port();
    collectionState().lastNewWu = 1000;
    for (const std::string& name : c.seenByActivePass) collectionState().delaiMap[name] = "1;2";
    collectionState().newWuMap = c.countedByActivePass;
    server.reply("get_results", resultsReply(c.results));

    EXPECT_EQ(detectNewWork(), 0);

    EXPECT_EQ(records(), c.records);
    EXPECT_EQ(collectionState().lastNewWu, clock.seconds());
    EXPECT_THAT(collectionState().newWuMap, IsEmpty());
    EXPECT_EQ(clientLink().lastFailedRequestTime, 0);
  }
}

TEST_F(NewWork, AsksForAllResultsAndFillsTheNameCaches) {
  server.reply("get_results", resultsReply({received("a_0", "w1", 1001)}));
  EXPECT_EQ(detectNewWork(), 0);
  EXPECT_THAT(server.lastRequest(), HasSubstr("<active_only>0</active_only>"));
  EXPECT_EQ(collectionState().projectMap, (TextMap{{kSandbox, "Sandbox"}}));
  EXPECT_EQ(collectionState().appMap, (TextMap{{"sbworker", "Worker"}}));
}

// The caches answer before the client's state: a cached project and friendly
// name are used even when the state does not know them.
TEST_F(NewWork, CachedNamesAreUsedAsTheyStand) {
  collectionState().projectMap[kSandbox] = "Cached";
  collectionState().appMap["sbworker"] = "Friendly";
  server.reply("get_results", resultsReply({received("a_0", "w1", 1001)}));
  EXPECT_EQ(detectNewWork(), 0);
  EXPECT_EQ(records(), "1700000000;New_wu;Cached;sbworker|Friendly;1\n");
}

TEST_F(NewWork, ResultsWithoutNamesAreSkippedWithTheirLine) {
  struct Case {
    RpcResult result;
    const char* line;
  };
  const std::vector<Case> cases = {
      {received("a_0", "w1", 1001, "http://unknown/"),
       " Erreur assignation project_name (recherche new_wu)\n"},
      {received("a_0", "no_such_wu", 1001), " Erreur assignation app_name (recherche new_wu)\n"},
      {received("a_0", "n1", 1001), " Erreur assignation user_friendly_name (recherche new_wu)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    resetAll();
    writeClientStateBody(kStateBody);
    runParams().guiRpcPort = server.port();
    collectionState().lastNewWu = 1000;
    server.reply("get_results", resultsReply({c.result, received("b_0", "w2", 1001)}));

    beginCaptureStderr();
    EXPECT_EQ(detectNewWork(), 0);
    std::string log = endCaptureStderr();

    EXPECT_EQ(countOf(log, c.line), 1) << log;
    EXPECT_EQ(records(), "1700000000;New_wu;Sandbox;sbworker|Worker;1\n");
  }
}

// The client is unreachable: only what the active pass counted is reported,
// and the boundary still moves, so the next report starts after it.
TEST_F(NewWork, UnreachableClientStillReportsActivePassCountsAndMovesTheBoundary) {
  server.stop();
  collectionState().newWuMap["Sandbox;sbworker|Worker"] = 2;

  beginCaptureStderr();
  EXPECT_NE(detectNewWork(), 0);
  std::string log = endCaptureStderr();

  EXPECT_EQ(countOf(log, " Erreur reception result (new WU)\n"), 1) << log;
  EXPECT_EQ(clientLink().lastFailedRequestTime, clock.seconds());
  EXPECT_EQ(records(), "1700000000;New_wu;Sandbox;sbworker|Worker;2\n");
  EXPECT_EQ(collectionState().lastNewWu, 1700000000);
  EXPECT_THAT(collectionState().newWuMap, IsEmpty());

  // The next report, with the client back, counts only what came after.
  FakeRpcServer back;
  runParams().guiRpcPort = back.port();
  back.reply("get_results",
             resultsReply({received("old_0", "w1", 1500), received("at_0", "w2", 1700000000),
                           received("new_0", "w3", 1700000001)}));
  clock.advanceSeconds(100);
  clientLink().lastFailedRequestTime = 0;
  EXPECT_EQ(detectNewWork(), 0);
  EXPECT_EQ(records(),
            "1700000000;New_wu;Sandbox;sbworker|Worker;2\n"
            "1700000100;New_wu;Sandbox;sbworker|Worker;1\n");
}

// The results arrive but the state can be neither read from the file nor
// asked for: the scan counts nothing, and reports what the active pass counted.
TEST_F(NewWork, UnreadableStateCountsNothingButReports) {
  writeFile(dir.file("client_state.xml"), "<client_state><project>");  // not well-formed
  server.reply("get_results", resultsReply({received("a_0", "w1", 1001)}));
  FakeRpcScript cut;
  cut.behaviour = FakeRpcBehaviour::kCloseMidReply;
  cut.reply = readTestData("rpc/get_state.xml");
  server.script("get_state", cut);
  collectionState().newWuMap["Other;x|X"] = 1;

  beginCaptureStderr();
  EXPECT_NE(detectNewWork(), 0);
  std::string log = endCaptureStderr();

  EXPECT_THAT(log, HasSubstr("Erreur reception state ("));
  EXPECT_EQ(records(), "1700000000;New_wu;Other;x|X;1\n");
  EXPECT_EQ(collectionState().lastNewWu, 1700000000);
}

// A result counted as new by the active pass that finishes before the report
// leaves the active list but stays in the client's list of all results until
// the client reports it: the scan must not count it a second time.
TEST_F(NewWork, FinishedResultCountedByTheActivePassIsNotCountedAgain) {
  collectionState().resultMap["a_0"] = "d";
  collectionState().delaiMap["a_0"] = "1001;2000";
  collectionState().delaiMap["old_0"] = "900;2000";  // accounted long ago, left by a cache
  collectionState().newWuMap["Sandbox;sbworker|Worker"] = 1;
  accountFinishedWork();
  ASSERT_THAT(collectionState().resultMap, IsEmpty());
  EXPECT_EQ(collectionState().delaiMap.count("a_0"), 1u);

  RpcResult finished = received("a_0", "w1", 1001.25);
  finished.state = 5;
  finished.readyToReport = true;
  server.reply("get_results", resultsReply({finished}));
  EXPECT_EQ(detectNewWork(), 0);

  EXPECT_EQ(records(), "1700000000;New_wu;Sandbox;sbworker|Worker;1\n");
  EXPECT_THAT(collectionState().delaiMap, IsEmpty());
}

// Accounting forgets the reception of a result that no scan can count any
// more (received before the last report), as it forgets everything else.
TEST_F(NewWork, AccountingForgetsReceptionsBeforeTheBoundary) {
  collectionState().resultMap["a_0"] = "d";
  collectionState().delaiMap["a_0"] = "999;2000";
  accountFinishedWork();
  EXPECT_THAT(collectionState().delaiMap, IsEmpty());
}

}  // namespace
