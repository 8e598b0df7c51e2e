// Accounting of finished results against crafted client_state.xml files (the
// state source a healthy client gives) in a scratch data directory.
#include "observe/finished_work.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "output/result_writer.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_server.h"
#include "support/scratch_dir.h"
#include "support/stage_fixture.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class FinishedWork : public StageFixture {};

const char kWorker[] = "sb_worker_1_0";
// The descriptor ends with its own semicolon, so a record that adds a separator after it shows two
// in a row, as in "gnu;;600.000000".
const char kDescriptor[] = "Xeon;Sandbox;sb_worker|Worker;x86_64-pc-linux-gnu;";

// A result seen through a whole life by the active-task pass and the poll.
void identifyWithSeries(const std::string& name, const std::string& descriptor) {
  // Fills the per-result maps as if the result had been followed from reception to its last
  // reading, so that a test can check both what gets written and what gets erased. Keys differ by
  // map: most use the result name, runMap and resourcesMap use name;descriptor, and the file sizes
  // use the name plus a file index.
  CollectionState& s = collectionState();
  s.resultMap[name] = descriptor;
  s.delaiMap[name] = "1797379188;1797984987";
  s.dirMap[name] = "/data/projects/127.0.0.1_sandbox";
  s.ecartReleveMap[name] = 0.05;
  s.prochainReleveMap[name] = 1797380250;
  s.downloadMap[name] = "Sandbox;sb_worker|Worker;2048.000000;";
  s.consoMap[name] = descriptor + ";1000;2000";
  s.checkMap[name] = descriptor + ";1|0;2|1";
  s.occupationMap[name] = descriptor + ";12;14";
  // The fraction is there to show truncation: 2.9 comes out as 2 in the run record.
  s.runMap[name + ";" + descriptor] = 2.9;
  cycleValues().resourcesMap[name + ";" + descriptor] = "0.5 CPUs";
  // The count is 2 while sizes exist for indexes 0 to 2, and the first test expects all three
  // gone, so erasing must reach the index equal to the count.
  s.nbFileResultMap[name] = 2;
  s.sizeFileResultMap[name + "_0"] = 100;
  s.sizeFileResultMap[name + "_1"] = 200;
  s.sizeFileResultMap[name + "_2"] = 300;
  // Matches the three file sizes above, 100 + 200 + 300, in the six-decimal text form that the
  // upload record repeats unchanged.
  cycleValues().pendingUploadMap[name] = "600.000000";
}

TEST_F(FinishedWork, UploadedResultWritesEveryRecordInOrderAndLeavesNothingBehind) {
  writeClientState({{kWorker, "5", "29.089130", "31.033021", ""}});
  identifyWithSeries(kWorker, kDescriptor);
  collectionState().sizeFileResultMap["other_0"] = 5;  // another result's file
  collectionState().resultMap["zz_active_0"] = "d";
  // A name in both resultMap and the active list is not finished; without this call zz_active_0
  // would be accounted and dropped as well.
  addActive("zz_active_0");
  // The first delaiMap field, 1797379188, is the reception time. As it lies before this boundary,
  // no later scan can count the result as new and its entry may go; a reception after the boundary
  // would have to stay for detectNewWork().
  collectionState().lastNewWu = 1797380000;  // the last report came after its reception

  accountFinishedWork();

  const std::string d = kDescriptor;
  // Conso, check and duree records carry the work unit name, while the run record keeps the full
  // result name. The empty field before the download's processor time is the plan class, blank in
  // this state file.
  EXPECT_EQ(records(), "1797380300;upload;" + d + ";600.000000;29.089130\n" +
                           "1797380300;download;Sandbox;sb_worker|Worker;2048.000000;;29.089130\n" +
                           "1797380300;conso|sb_worker_1;" + d + ";1000;2000\n" +
                           "1797380300;check|sb_worker_1;" + d + ";1|0;2|1\n" +
                           "1797380300;occupation;" + d + ";12;14\n" +
                           "1797380300;duree|sb_worker_1;" + d + ";29.089130;31.033021;\n" +
                           "1797380300;run;sb_worker_1_0;" + d + ";2;0.5 CPUs;\n");
  const CollectionState& s = collectionState();
  EXPECT_EQ(s.resultMap.count(kWorker), 0u);
  EXPECT_EQ(s.resultMap.count("zz_active_0"), 1u);  // still active: untouched
  EXPECT_THAT(s.uploadMap, IsEmpty());
  EXPECT_THAT(s.downloadMap, IsEmpty());
  EXPECT_THAT(s.consoMap, IsEmpty());
  EXPECT_THAT(s.checkMap, IsEmpty());
  EXPECT_THAT(s.occupationMap, IsEmpty());
  EXPECT_THAT(s.dureeMap, IsEmpty());
  EXPECT_THAT(s.runMap, IsEmpty());
  EXPECT_THAT(s.delaiMap, IsEmpty());
  EXPECT_THAT(s.dirMap, IsEmpty());
  EXPECT_THAT(s.ecartReleveMap, IsEmpty());
  EXPECT_THAT(s.prochainReleveMap, IsEmpty());
  EXPECT_THAT(s.nbFileResultMap, IsEmpty());
  // Sizes are erased by the finished result's own name, so an unrelated file entry has to survive.
  EXPECT_EQ(s.sizeFileResultMap, (NumberMap{{"other_0", 5}}));
  EXPECT_THAT(cycleValues().resourcesMap, IsEmpty());
  EXPECT_THAT(cycleValues().pendingUploadMap, IsEmpty());
}

TEST_F(FinishedWork, WorkUnitNameIsTheNameUpToItsLastUnderscore) {
  struct Case {
    const char* result;
    const char* workUnit;
  };
  // Only the last underscore counts: "a_b_c_12" loses "_12" and keeps the inner ones, "plain" has
  // none and stays whole, and "trailing_" loses just the underscore itself.
  for (const Case& c : {Case{"abc_wu_0", "abc_wu"}, Case{"plain", "plain"},
                        Case{"a_b_c_12", "a_b_c"}, Case{"trailing_", "trailing"}}) {
    SCOPED_TRACE(c.result);
    // Records pile up across passes, so each round needs a fresh start for the exact comparison to
    // hold.
    resetAll();
    // An empty result list still counts as a loaded state. With no state at all the pass would
    // keep the result and write nothing.
    writeClientState({});
    collectionState().resultMap[c.result] = "d";
    collectionState().consoMap[c.result] = "d;1";
    accountFinishedWork();
    EXPECT_EQ(records(), std::string("1797380300;conso|") + c.workUnit + ";d;1\n");
  }
}

TEST_F(FinishedWork, RunRecordCarriesResourcesOnlyWhenKnown) {
  writeClientState({});
  collectionState().resultMap["a_0"] = "d";
  // 3.99 is written as 3: the run figure is truncated, not rounded.
  collectionState().runMap["a_0;d"] = 3.99;
  collectionState().resultMap["b_0"] = "d";
  collectionState().runMap["b_0;d"] = 1;
  cycleValues().resourcesMap["b_0;d"] = "1 CPUs";
  accountFinishedWork();
  // Without a resourcesMap entry the record ends right after the count, with no empty field in its
  // place.
  EXPECT_EQ(records(), "1797380300;run;a_0;d;3;\n1797380300;run;b_0;d;1;1 CPUs;\n");
  EXPECT_THAT(collectionState().runMap, IsEmpty());
  EXPECT_THAT(cycleValues().resourcesMap, IsEmpty());
}

TEST_F(FinishedWork, UnknownDownloadIsErasedWithoutRecord) {
  // State 5 lets the result be completed, so the duree record appears; the download is still left
  // out because its text is the marker "inconnu". No pending upload size is set, hence no upload
  // record.
  writeClientState({{"a_0", "5", "1.5", "2.5", ""}});
  collectionState().resultMap["a_0"] = "d";
  collectionState().downloadMap["a_0"] = "inconnu";
  accountFinishedWork();
  EXPECT_EQ(records(), "1797380300;duree|a;d;1.5;2.5;\n");
  EXPECT_THAT(collectionState().downloadMap, IsEmpty());
}

// Not yet uploaded (state 4) or already gone from the client: what was
// collected is written, nothing is completed, and the result is forgotten.
TEST_F(FinishedWork, ResultNotUploadedOrAbsentIsAccountedWithoutCompletion) {
  for (const char* state : {"4", "3", "absent"}) {
    SCOPED_TRACE(state);
    resetAll();
    // "absent" is not a client state: it selects a file that lists only another result.
    if (std::string(state) == "absent") {
      writeClientState({{"other_0", "5", "1", "1", ""}});
    } else {
      writeClientState({{"a_0", state, "1", "1", ""}});
    }
    collectionState().resultMap["a_0"] = "d";
    collectionState().downloadMap["a_0"] = "P;a|A;10.000000;";
    // A pending size alone yields no upload record; it takes a completion to turn it into an
    // uploadMap entry.
    cycleValues().pendingUploadMap["a_0"] = "7.000000";
    accountFinishedWork();
    // The download goes out as collected, without the plan class and processor time that
    // completion would append.
    EXPECT_EQ(records(), "1797380300;download;P;a|A;10.000000;\n");
    EXPECT_THAT(collectionState().resultMap, IsEmpty());
    EXPECT_THAT(collectionState().dureeMap, IsEmpty());
  }
}

// The poll completes a result when its output files vanish; the pass of the
// next cycle completes it again. Neither the download nor an existing duree
// figure may be extended or replaced the second time.
TEST_F(FinishedWork, SecondCompletionChangesNothing) {
  writeClientState({{"a_0", "5", "29.089130", "31.033021", "mt"}});
  collectionState().resultMap["a_0"] = "d";
  collectionState().downloadMap["a_0"] = "P;a|A;10.000000;";
  cycleValues().pendingUploadMap["a_0"] = "7.000000";

  // Clearing the flag makes the direct call fetch the client's state instead of relying on one
  // loaded earlier.
  clientLink().stateLoaded = false;
  ASSERT_EQ(completeFinishedResult("a_0"), 0);
  // Completion appends the plan class and the processor time to the stored text:
  // "P;a|A;10.000000;" gains "mt;29.089130". Doing so twice would add both fields again.
  EXPECT_EQ(collectionState().downloadMap["a_0"], "P;a|A;10.000000;mt;29.089130");
  EXPECT_EQ(collectionState().dureeMap["a_0"], "d;29.089130;31.033021");
  EXPECT_EQ(collectionState().uploadMap["a_0"], "d;7.000000;29.089130");

  // The client has rewritten its figures since; the first ones stand.
  writeClientState({{"a_0", "5", "40.000000", "50.000000", "mt"}});
  accountFinishedWork();
  EXPECT_EQ(records(),
            "1797380300;upload;d;7.000000;29.089130\n"
            "1797380300;download;P;a|A;10.000000;mt;29.089130\n"
            "1797380300;duree|a;d;29.089130;31.033021;\n");
}

TEST_F(FinishedWork, ExistingDureeEntryIsKept) {
  writeClientState({{"a_0", "5", "9.000000", "9.500000", ""}});
  collectionState().resultMap["a_0"] = "d";
  // Differs from the file's 9.000000 and 9.500000, so the record shows which of the two won.
  collectionState().dureeMap["a_0"] = "d;1;2";
  accountFinishedWork();
  EXPECT_EQ(records(), "1797380300;duree|a;d;1;2;\n");
}

TEST_F(FinishedWork, TimesFromTheFileAreWrittenExactlyAsStored) {
  // Both values would change if parsed and printed again, 1e3 for instance as 1000, so they prove
  // that the file's text is copied as it is.
  writeClientState({{"a_0", "5", "0.000100", "1e3", ""}});
  collectionState().resultMap["a_0"] = "d";
  accountFinishedWork();
  EXPECT_EQ(records(), "1797380300;duree|a;d;0.000100;1e3;\n");
  EXPECT_EQ(clientLink().clientStateSource, ClientStateSource::kFile);
}

TEST_F(FinishedWork, ResultsVanishingTogetherAreAccountedInNameOrder) {
  // The file lists zeta before alpha, yet the records follow the order of resultMap, which is
  // sorted by name.
  writeClientState({{"zeta_0", "5", "1", "1", ""}, {"alpha_0", "5", "2", "2", ""}});
  collectionState().resultMap["zeta_0"] = "d";
  collectionState().resultMap["alpha_0"] = "d";
  collectionState().resultMap["mid_0"] = "d";
  addActive("mid_0");
  accountFinishedWork();
  EXPECT_EQ(records(),
            "1797380300;duree|alpha;d;2;2;\n"
            "1797380300;duree|zeta;d;1;1;\n");
  EXPECT_EQ(collectionState().resultMap, (TextMap{{"mid_0", "d"}}));
}

// Result names reach the query as a value: a quote matches literally, and a
// name built like query text selects nothing else.
TEST_F(FinishedWork, NamesWithQuotesAreMatchedLiterally) {
  writeClientState({{"it's_0", "5", "3", "4", ""}, {"other_0", "5", "5", "6", ""}});
  collectionState().resultMap["it's_0"] = "d";
  // This name and the next try one quote style each. Neither is in the file, so they finish with
  // nothing collected and no record; had one selected another result, a second duree line would
  // appear.
  collectionState().resultMap["x' or '1'='1"] = "d";
  collectionState().resultMap["x\" or \"1\"=\"1"] = "d";
  accountFinishedWork();
  EXPECT_EQ(records(), "1797380300;duree|it's;d;3;4;\n");
}

// Neither the file nor the client: both lines for every finished result of
// the pass, each result kept whole for the next pass.
TEST_F(FinishedWork, WithoutClientStateResultsAreKeptAndTriedAgain) {
  // The failure time is compared with the clock below, so the clock must stand still during the
  // pass.
  FakeClock clock;
  FakeClockGuard guard(clock);
  identifyWithSeries("a_0", "d");
  identifyWithSeries("b_0", "d");
  // This has to be a copy: accounting works on the same global object, and a reference would
  // compare it with itself.
  const CollectionState before = collectionState();

  beginCaptureStderr();
  accountFinishedWork();
  std::string log = endCaptureStderr();

  EXPECT_EQ(records(), "");
  // Two results finished and each tries to load the state for itself, so a failure on the first
  // does not end the pass.
  EXPECT_EQ(countOf(log, " Erreur reception state\n"), 2);
  EXPECT_EQ(countOf(log, " Erreur wu_terminee (chargement state)\n"), 2);
  EXPECT_EQ(clientLink().lastFailedRequestTime, clock.seconds());
  EXPECT_FALSE(clientLink().stateLoaded);
  EXPECT_EQ(collectionState().resultMap, before.resultMap);
  EXPECT_EQ(collectionState().downloadMap, before.downloadMap);
  EXPECT_EQ(collectionState().sizeFileResultMap, before.sizeFileResultMap);
  EXPECT_EQ(collectionState().runMap, before.runMap);
  EXPECT_EQ(cycleValues().pendingUploadMap.size(), 2u);

  // The client's state is back: the next pass accounts both.
  writeClientState({{"a_0", "5", "1", "1", ""}, {"b_0", "5", "1", "1", ""}});
  // Nothing is set up again here: the records can only come from what the failed pass left in the
  // maps.
  accountFinishedWork();
  EXPECT_THAT(records(), HasSubstr("1797380300;upload;d;600.000000;1\n"));
  EXPECT_THAT(collectionState().resultMap, IsEmpty());
}

// Without a readable client_state.xml the list of all results answers, with
// times in whole seconds; only a result ready to report in state 5 counts.
TEST_F(FinishedWork, RpcSourceGivesWholeSecondsForUploadedResultsOnly) {
  FakeRpcServer server;
  runParams().guiRpcPort = server.port();
  RpcResult uploaded;
  uploaded.name = "up_0";
  uploaded.wuName = "up";
  uploaded.state = 5;
  uploaded.readyToReport = true;
  // Chosen close to 30 so that truncation to 29 can be told from rounding.
  uploaded.finalCpuTime = 29.989130;
  uploaded.finalElapsedTime = 31.033021;
  uploaded.planClass = "mt";
  RpcResult notReady = uploaded;
  notReady.name = "notready_0";
  notReady.readyToReport = false;
  RpcResult failed = uploaded;  // compute error: ready to report, state 3
  failed.name = "failed_0";
  failed.state = 3;
  server.reply("get_results", resultsReply({notReady, failed, uploaded}));
  // The unclosed elements make the file unparsable, which sends the pass to the GUI RPC source.
  writeFile(dir.file("client_state.xml"), "<client_state><result>");  // caught mid-write

  for (const char* name : {"up_0", "notready_0", "failed_0"}) {
    collectionState().resultMap[name] = "d";
    collectionState().downloadMap[name] = "P;a|A;10.000000;";
  }
  cycleValues().pendingUploadMap["up_0"] = "7.000000";
  // Starts at a nonzero value so that the reset to 0 after a successful answer is visible.
  clientLink().lastFailedRequestTime = 5;

  accountFinishedWork();

  EXPECT_EQ(clientLink().clientStateSource, ClientStateSource::kRpc);
  EXPECT_EQ(clientLink().lastFailedRequestTime, 0);
  // Three results finish, but the first load serves them all.
  EXPECT_EQ(server.requestCount("get_results"), 1);  // once per pass
  // Name order puts failed_0 and notready_0 first, and their downloads stay unextended. Only up_0
  // is completed, so it alone gains the class, the times and an upload record.
  EXPECT_EQ(records(),
            "1797380300;download;P;a|A;10.000000;\n"
            "1797380300;download;P;a|A;10.000000;\n"
            "1797380300;upload;d;7.000000;29\n"
            "1797380300;download;P;a|A;10.000000;mt;29\n"
            "1797380300;duree|up;d;29;31;\n");
  EXPECT_THAT(collectionState().resultMap, IsEmpty());
}

}  // namespace
