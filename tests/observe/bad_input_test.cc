// Client answers that a real client does not give, served by the fake GUI RPC
// server: results and state elements with fields left out. Each bad element
// has its own outcome (a log line, or the record its fields allow); the pass
// goes on to the next result, and nothing stored before is lost. And master
// URLs too short to have the usual form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "host/host_values.h"
#include "observe/active_tasks.h"
#include "observe/directories.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_rpc_server.h"
#include "support/process_reset.h"
#include "support/stage_fixture.h"
#include "support/stage_harness.h"

namespace {

const char kSandbox[] = "http://127.0.0.1/sandbox/";

const char kStateBody[] =
    "<project>\n  <master_url>http://127.0.0.1/sandbox/</master_url>\n"
    "  <project_name>Sandbox</project_name>\n  <hostid>42</hostid>\n</project>\n"
    "<app>\n  <name>worker</name>\n  <user_friendly_name>Worker</user_friendly_name>\n</app>\n"
    "<app_version>\n  <app_name>worker</app_name>\n  <version_num>100</version_num>\n"
    "  <platform>x86_64-pc-linux-gnu</platform>\n"
    "  <file_ref><file_name>worker</file_name></file_ref>\n</app_version>\n"
    "<workunit>\n  <name>wu_bad</name>\n  <app_name>worker</app_name>\n</workunit>\n"
    "<workunit>\n  <name>wu_good</name>\n  <app_name>worker</app_name>\n</workunit>\n";

// The elements of one complete active result, in the client's order; a case
// leaves some of them out.
const std::vector<std::pair<std::string, std::string>> kResultFields = {
    {"name", "<name>wu_bad_0</name>"},
    {"wu_name", "<wu_name>wu_bad</wu_name>"},
    {"version_num", "<version_num>100</version_num>"},
    {"project_url", "<project_url>http://127.0.0.1/sandbox/</project_url>"},
    {"report_deadline", "<report_deadline>1797984987.000000</report_deadline>"},
    {"received_time", "<received_time>1797379188.000000</received_time>"},
    {"state", "<state>2</state>"},
    {"estimated_cpu_time_remaining",
     "<estimated_cpu_time_remaining>900.000000</estimated_cpu_time_remaining>"},
    {"active_task",
     "<active_task>\n<active_task_state>1</active_task_state>\n<slot>0</slot>\n"
     "<current_cpu_time>20.000000</current_cpu_time>\n<elapsed_time>100.000000</elapsed_time>\n"
     "<working_set_size_smoothed>1048576.000000</working_set_size_smoothed>\n</active_task>"},
};

std::string resultWithout(const std::vector<std::string>& missing) {
  std::string xml = "<result>\n";
  for (const auto& field : kResultFields) {
    bool left = false;
    for (const std::string& name : missing) left = left || name == field.first;
    if (!left) xml += field.second + "\n";
  }
  return xml + "</result>\n";
}

// The complete result that follows the bad one in every reply.
std::string goodResult() {
  std::string xml = resultWithout({});
  for (std::string::size_type at; (at = xml.find("wu_bad")) != std::string::npos;)
    xml.replace(at, 6, "wu_good");
  return xml;
}

std::string reply(const std::string& results) {
  return "<boinc_gui_rpc_reply>\n<results>\n" + results + "</results>\n</boinc_gui_rpc_reply>\n";
}

struct MissingCase {
  const char* name;
  std::vector<std::string> missing;
  std::string logLine;     // what the pass logs about the bad result; empty: nothing
  std::string badRecords;  // the bad result's records, before the good one's
  bool identified;         // the bad result is in resultMap afterwards
};

void PrintTo(const MissingCase& missingCase, std::ostream* out) { *out << missingCase.name; }

class MissingFields : public StageFixture, public ::testing::WithParamInterface<MissingCase> {
 protected:
  void SetUp() override {
    StageFixture::SetUp();
    runParams().guiRpcPort = server.port();
    writeClientStateBody(kStateBody);
    hostValues().processorModel = "cpu";
    hostValues().hostIdSeen = 1;
    collectionState().lastNewWu = 1797379188;
    writeTree(dir.path(), "projects/127.0.0.1_sandbox/worker", "x");
  }

  FakeRpcServer server;
};

const char kDescriptor[] = "cpu;Sandbox;worker|Worker;x86_64-pc-linux-gnu;";

TEST_P(MissingFields, BadResultHasItsOutcomeAndTheNextIsIdentified) {
  server.reply("get_results", reply(resultWithout(GetParam().missing) + goodResult()));
  beginCaptureStderr();
  bool passed = sampleActiveTasks();
  std::string log = endCaptureStderr();
  ASSERT_TRUE(passed);

  if (GetParam().logLine.empty()) {
    EXPECT_EQ(log.find("Erreur"), std::string::npos) << log;
  } else {
    EXPECT_EQ(countOf(log, GetParam().logLine), 1) << log;
  }
  const std::string stamp = std::to_string(kCycleStart);
  std::string out = records();
  EXPECT_EQ(out.compare(0, GetParam().badRecords.size(), GetParam().badRecords), 0) << out;
  // The good result comes after, identified.
  std::string rest = out.substr(std::min(out.size(), GetParam().badRecords.size()));
  const std::string goodDelai = stamp + ";delai;Sandbox;worker|Worker;;1797379188;1797984987\n";
  const std::string goodResources = stamp + ";resources;wu_good_0;" + kDescriptor + ";1 CPUs\n";
  EXPECT_NE(rest.find(goodDelai), std::string::npos) << out;
  EXPECT_NE(rest.find(goodResources), std::string::npos) << out;
  EXPECT_EQ(collectionState().resultMap.count("wu_good_0"), 1u);
  EXPECT_EQ(collectionState().resultMap.count("wu_bad_0"), GetParam().identified ? 1u : 0u);
  EXPECT_EQ(collectionState().resultMap.count(""), 0u) << "nothing is kept under an empty name";
}

const std::string kStamp = "1797380300";  // the fixture's cycle start

INSTANTIATE_TEST_SUITE_P(
    Results, MissingFields,
    ::testing::Values(
        // Nameless, it could be told apart from no other nameless result.
        MissingCase{"noName",
                    {"name"},
                    " Erreur assignation name (node result) - wu_name: wu_bad\n",
                    "",
                    false},
        MissingCase{"noProjectUrl",
                    {"project_url"},
                    " Erreur assignation project_name (node result) - project_url: \n",
                    "",
                    false},
        MissingCase{"noWorkUnitName",
                    {"wu_name"},
                    " Erreur assignation user_friendly_name (node app) - app_name: \n",
                    "",
                    false},
        MissingCase{"noVersionNumber",
                    {"version_num"},
                    " Erreur assignation platform (node app_version) - app_name: worker - "
                    "version_num: 0\n",
                    "",
                    false},
        // Without times the client's record carries zeros, as it would say.
        MissingCase{"noTimes",
                    {"report_deadline", "received_time"},
                    "",
                    kStamp + ";delai;Sandbox;worker|Worker;;0;0\n" + kStamp +
                        ";resources;wu_bad_0;" + kDescriptor + ";1 CPUs\n",
                    true},
        // Identified, never sampled: it does not execute.
        MissingCase{"noActiveTask",
                    {"active_task"},
                    "",
                    kStamp + ";delai;Sandbox;worker|Worker;;1797379188;1797984987\n" + kStamp +
                        ";resources;wu_bad_0;" + kDescriptor + ";1 CPUs\n",
                    true}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

class MissingStateFields : public StageFixture {
 protected:
  FakeRpcServer server;
};

// Over RPC (no state file) the client describes a project without its name:
// both results are skipped with their line, nothing is stored, and once the
// client describes it whole they are identified.
TEST_F(MissingStateFields, NamelessProjectOverRpcSkipsItsResultsUntilDescribed) {
  runParams().guiRpcPort = server.port();
  hostValues().processorModel = "cpu";
  server.reply("get_results", reply(resultWithout({}) + goodResult()));
  server.reply("get_state",
               "<boinc_gui_rpc_reply>\n<client_state>\n<project>\n"
               "<master_url>http://127.0.0.1/sandbox/</master_url>\n</project>\n"
               "</client_state>\n</boinc_gui_rpc_reply>\n");
  beginCaptureStderr();
  bool passed = sampleActiveTasks();
  std::string log = endCaptureStderr();
  ASSERT_TRUE(passed);
  EXPECT_EQ(clientLink().clientStateSource, ClientStateSource::kRpc);
  EXPECT_EQ(countOf(log,
                    " Erreur assignation project_name (node result) - project_url: "
                    "http://127.0.0.1/sandbox/\n"),
            2)
      << log;
  EXPECT_EQ(records(), "");
  EXPECT_TRUE(collectionState().resultMap.empty());
  EXPECT_TRUE(collectionState().projectMap.empty());

  discardClientState();
  writeClientStateBody(kStateBody);
  writeTree(dir.path(), "projects/127.0.0.1_sandbox/worker", "x");
  ASSERT_TRUE(sampleActiveTasks());
  EXPECT_EQ(collectionState().resultMap.size(), 2u);
}

// Short URLs that do not follow the scheme-host-path form: no crash, and the
// directory the client's own escaping gives them (an empty name is the
// projects directory itself, which is only ever read).
struct UrlCase {
  const char* masterUrl;
  const char* directory;  // below {clientDataDir}/projects/
};

class ShortMasterUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ShortMasterUrl, NamesTheDirectoryTheClientWouldUse) {
  resetProcessState();
  runParams().clientDataDir = "/var/lib/boinc";
  EXPECT_EQ(projectDirectory(GetParam().masterUrl),
            std::string("/var/lib/boinc/projects/") + GetParam().directory);
  resetProcessState();
}

INSTANTIATE_TEST_SUITE_P(Urls, ShortMasterUrl,
                         ::testing::Values(UrlCase{"", ""}, UrlCase{"a", "a"},
                                           UrlCase{"http:/", "http_"}, UrlCase{"x://", ""},
                                           UrlCase{"a/", "a"}, UrlCase{"/", ""},
                                           UrlCase{"http://a", "a"}));

}  // namespace
