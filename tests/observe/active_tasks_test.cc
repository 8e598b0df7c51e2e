/*
 * Runs sampleActiveTasks, the pass that asks the client for its active results, identifies new
 * ones, and samples those that execute. A fake GUI RPC server supplies the results, while
 * projects, applications and work units come from a crafted client_state.xml or, in a few tests,
 * from the same server. Identification writes records and fills the maps of collectionState;
 * sampling extends the series there and adds to the totals in cycleValues. Tests chain passes by
 * moving the clock and the cycle times together, so later passes build on what earlier ones
 * stored.
 */
#include "observe/active_tasks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "host/host_records.h"
#include "host/host_values.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_server.h"
#include "support/process_reset.h"
#include "support/stage_harness.h"
#include "support/stderr_capture.h"

namespace {

const char* const kSandbox = "http://127.0.0.1/sandbox/";
const char* const kOther = "https://other.example.org/";

// Two projects (the second flagged non-CPU-intensive), their applications
// and versions, and work units for the cases below: wu_ghost names an
// application the state does not describe, the unknown version 999 of worker
// has no platform.
const char* const kClientState = R"(<client_state>
<project>
  <master_url>http://127.0.0.1/sandbox/</master_url>
  <project_name>Sandbox</project_name>
  <hostid>42</hostid>
</project>
<project>
  <master_url>https://other.example.org/</master_url>
  <project_name>Other</project_name>
  <hostid>7</hostid>
  <non_cpu_intensive/>
</project>
<app><name>worker</name><user_friendly_name>Worker</user_friendly_name></app>
<app><name>probe</name><user_friendly_name>Probe</user_friendly_name></app>
<app_version>
  <app_name>worker</app_name><version_num>100</version_num>
  <platform>x86_64-pc-linux-gnu</platform>
  <file_ref><file_name>worker_exe</file_name><main_program/></file_ref>
</app_version>
<app_version>
  <app_name>probe</app_name><version_num>200</version_num>
  <platform>windows_x86_64</platform>
  <file_ref><file_name>probe_exe</file_name><main_program/></file_ref>
</app_version>
<workunit><name>wu_a</name><app_name>worker</app_name>
  <file_ref><file_name>in_a</file_name></file_ref></workunit>
<workunit><name>wu_b</name><app_name>worker</app_name>
  <file_ref><file_name>in_b</file_name></file_ref></workunit>
<workunit><name>wu_n</name><app_name>probe</app_name></workunit>
<workunit><name>wu_ghost</name><app_name>ghost</app_name></workunit>
</client_state>
)";

// The defaults describe an executing task of the Sandbox project: state 2, active state 1, not
// suspended. A test changes just the fields it is about. The default received time lies after the
// fixture's last new-work scan, so such a task counts as new work.
struct Task {
  std::string name, wuName, url = kSandbox;
  int versionNum = 100;
  std::string planClass;
  double deadline = 1797984987.0, received = 1797379188.0;
  int state = 2;
  bool suspended = false, projectSuspended = false, activeTask = true;
  int activeTaskState = 1, slot = 0;
  double checkpointCpu = 10.5, currentCpu = 20.9, elapsed = 100.0, remaining = 9900.0;
  double workingSet = 1048576.0;
  std::string resources;
};

// The work unit name decides which application and input files the pass finds in kClientState, so
// it must fit the task's URL and version number.
Task task(const std::string& name, const std::string& wuName) {
  Task t;
  t.name = name;
  t.wuName = wuName;
  return t;
}

// Builds the reply by plain concatenation without escaping, so names and texts given to it must
// not contain XML markup characters.
std::string resultsReply(const std::vector<Task>& tasks) {
  std::string xml = "<boinc_gui_rpc_reply>\n<results>\n";
  char number[64];
  auto field = [&](const char* tag, double value) {
    // The %f format writes large values in full, so 5 GiB goes out as 5368709120.000000 and not in
    // exponent form.
    std::snprintf(number, sizeof number, "%f", value);
    xml += std::string("<") + tag + ">" + number + "</" + tag + ">\n";
  };
  for (const Task& t : tasks) {
    xml += "<result>\n<name>" + t.name + "</name>\n<wu_name>" + t.wuName + "</wu_name>\n";
    xml += "<version_num>" + std::to_string(t.versionNum) + "</version_num>\n";
    xml += "<plan_class>" + t.planClass + "</plan_class>\n";
    xml += "<project_url>" + t.url + "</project_url>\n";
    xml += "<state>" + std::to_string(t.state) + "</state>\n";
    field("report_deadline", t.deadline);
    field("received_time", t.received);
    field("estimated_cpu_time_remaining", t.remaining);
    // The suspension flags are empty elements whose presence means true, so a false flag is
    // expressed by leaving the element out.
    if (t.suspended) xml += "<suspended_via_gui/>\n";
    if (t.projectSuspended) xml += "<project_suspended_via_gui/>\n";
    // Without this element the pass has to choose the resources text itself, which is what an
    // empty string in a Task asks for.
    if (!t.resources.empty()) xml += "<resources>" + t.resources + "</resources>\n";
    if (t.activeTask) {
      xml += "<active_task>\n<active_task_state>" + std::to_string(t.activeTaskState) +
             "</active_task_state>\n<slot>" + std::to_string(t.slot) + "</slot>\n";
      field("checkpoint_cpu_time", t.checkpointCpu);
      field("current_cpu_time", t.currentCpu);
      field("elapsed_time", t.elapsed);
      field("working_set_size_smoothed", t.workingSet);
      xml += "</active_task>\n";
    }
    xml += "</result>\n";
  }
  return xml + "</results>\n</boinc_gui_rpc_reply>\n";
}

// The pass against the fake GUI RPC server and a crafted client_state.xml,
// with the working directory in slot 99 of the data directory.
class ActiveTasks : public ::testing::Test {
 protected:
  // The order matters in places: the globals are reset before they are set, the port is read from
  // the running server, and slot 99 is created before the process moves into it.
  void SetUp() override {
    resetProcessState();
    // The clock counts milliseconds while the cycle times below count seconds; both must name the
    // same moment.
    clock.nowMillis = 1700000000LL * 1000;
    clock.counterStep = 2500;
    clock.timeStampPerCounterTick = 239.49;  // a 2394 MHz processor
    runParams().clientDataDir = data.path();
    runParams().guiRpcPort = server.port();
    writeFile(data.file("client_state.xml"), kClientState);
    project = data.file("projects/127.0.0.1_sandbox");
    // The sizes differ so that a result can be traced to its input: 300 bytes for wu_a and 100 for
    // wu_b reappear in downloadMap.
    writeTree(project, "in_a", std::string(300, 'a'));
    writeTree(project, "in_b", std::string(100, 'b'));
    writeTree(project, "worker_exe", std::string(50, 'w'));
    writeTree(data.file("projects/other.example.org"), "probe_exe", std::string(60, 'p'));
    // 1536 bytes are 1.5 KiB and 1024 bytes are 1 KiB, the occupation values expected for tasks in
    // slots 0 and 1.
    writeTree(data.path(), "slots/0/stderr.txt", std::string(1536, 's'));
    writeTree(data.path(), "slots/1/stderr.txt", std::string(1024, 's'));
    makeDirectories(data.file("slots/99"));
    original = std::filesystem::current_path();
    std::filesystem::current_path(data.file("slots/99"));

    hostValues().processorModel = "cpu";
    hostValues().hostIdSeen = 1;
    hostValues().clientCpuCount = 5;
    collectionState().cycleStartTime = 1700000000;
    // Equal to the cycle start, so a result counts as new work when its received time is greater
    // than 1700000000.
    collectionState().lastNewWu = 1700000000;
    cycleValues().currentTime = 1700000000;
  }
  // The working directory is shared by the whole process and must leave the scratch tree before
  // that is destroyed.
  void TearDown() override { std::filesystem::current_path(original); }

  // One pass on the given active results, as a cycle runs it.
  std::string pass(const std::vector<Task>& tasks) {
    // The reply has to be in place before the pass requests it. Taking the output also empties the
    // capture, so a later pass in the same test returns its own records alone.
    server.reply("get_results", resultsReply(tasks));
    EXPECT_TRUE(sampleActiveTasks());
    return out.take();
  }

  // The cycle loop's part: a new cycle, seconds later.
  void nextCycle(long long seconds) {
    // The clock, the current time and the cycle start move by the same amount, or due readings and
    // record stamps would disagree. The client state is dropped so that the next pass obtains it
    // anew. Other cycle values, such as the correction factor, stay as they were.
    clock.advanceSeconds(seconds);
    cycleValues().currentTime += seconds;
    collectionState().cycleStartTime += seconds;
    discardClientState();
  }

  // The plan class belongs after the last semicolon. With the default empty class the text ends in
  // that semicolon, and callers with a class append it.
  static std::string descriptor(const std::string& model = "cpu") {
    return model + ";Sandbox;worker|Worker;x86_64-pc-linux-gnu;";
  }

  FakeClock clock;
  // The guard refers to the clock declared just above, so this order of members must stay:
  // destruction runs in reverse.
  FakeClockGuard guard{clock};
  ScratchDir data;
  std::string project;
  std::filesystem::path original;
  FakeRpcServer server;
  ResultCapture out;
};

TEST_F(ActiveTasks, FirstSightingIdentifiesRecordsAndSamples) {
  Task a = task("r_a", "wu_a");
  // More than 32 bits can hold, which would show up in consoMap as a wrapped number.
  a.workingSet = 5368709120.0;  // 5 GiB
  a.currentCpu = 3000000000.7;  // beyond 2^31 seconds
  a.checkpointCpu = 2500000000.2;
  Task b = task("r_b", "wu_b");
  // Task r_a has no resources text and gets 1 CPUs, so both ways of finding the text occur in one
  // pass and the load becomes 1 + 0.5 = 1.5.
  b.resources = "0.5 CPUs";
  b.slot = 1;
  b.received = 1690000000.0;  // before the last new-work scan

  const std::string d = descriptor();
  // The project's two records follow the first executing task, r_a, and are not repeated for r_b,
  // which shares the project. The deadline and resources records appear for both results.
  EXPECT_EQ(pass({a, b}),
            "1700000000;delai;Sandbox;worker|Worker;;1797379188;1797984987\n"
            "1700000000;resources;r_a;" +
                d +
                ";1 CPUs\n"
                "1700000000;active_project;Sandbox;cpu;5;2394;42\n"
                "projet;http://127.0.0.1/sandbox/;Sandbox\n"
                "1700000000;delai;Sandbox;worker|Worker;;1690000000;1797984987\n"
                "1700000000;resources;r_b;" +
                d + ";0.5 CPUs\n");

  CollectionState& s = collectionState();
  EXPECT_EQ(s.resultMap["r_a"], d);
  EXPECT_EQ(s.delaiMap["r_a"], "1797379188;1797984987");
  EXPECT_EQ(s.dirMap["r_a"], project);
  EXPECT_EQ(s.nbFileResultMap.count("r_a"), 1u);
  EXPECT_EQ(s.downloadMap["r_a"], "Sandbox;worker|Worker;300.000000;");
  EXPECT_EQ(s.downloadMap["r_b"], "Sandbox;worker|Worker;100.000000;");
  EXPECT_EQ(s.newWuMap, (CountMap{{"Sandbox;worker|Worker", 1}})) << "r_b arrived before the scan";
  EXPECT_EQ(s.platformMap["worker_100"], "x86_64-pc-linux-gnu");
  EXPECT_EQ(s.consoMap["r_a"], d + ";5368709120");
  // A reading is the current CPU time, a bar and the checkpoint time, cut to whole seconds:
  // 3000000000.7 becomes 3000000000.
  EXPECT_EQ(s.checkMap["r_a"], d + ";3000000000|2500000000");
  EXPECT_EQ(s.occupationMap["r_a"], d + ";1.5");
  EXPECT_EQ(s.occupationMap["r_b"], d + ";1");
  // The run weight starts from the cycle's correction factor, which is 1 after the reset. The key
  // joins the result name and the descriptor.
  EXPECT_EQ(s.runMap["r_a;" + d], 1.0);
  EXPECT_EQ(s.ecartReleveMap["r_a"], 10.0);
  // The next reading is due at the time of this one plus the interval, 1700000000 + 10.
  EXPECT_EQ(s.prochainReleveMap["r_a"], 1700000010.0);
  EXPECT_EQ(cycleValues().activeTaskList,
            (std::vector<std::string>{d + ";1 CPUs", d + ";0.5 CPUs"}));
  EXPECT_DOUBLE_EQ(cycleValues().cpuLoadSum, 1.5);
  EXPECT_EQ(s.activeProjects, std::vector<std::string>{"Sandbox"});

  // Five seconds later: no new record, run weight added with this cycle's
  // factor, no reading before the interval has passed.
  nextCycle(5);
  // The weight grows from 1.0 to 1.5. The time is now 1700000005, before the due time 1700000010,
  // so the series stay as they are.
  cycleValues().correctionFactor = 0.5;
  EXPECT_EQ(pass({a, b}), "");
  EXPECT_EQ(s.runMap["r_a;" + d], 1.5);
  EXPECT_EQ(s.consoMap["r_a"], d + ";5368709120");

  // 5 + 6 seconds make 1700000011, past the due time, so the reading is taken. The next one is due
  // at 1700000021, counted from the actual reading and not from the planned 1700000010.
  nextCycle(6);
  a.workingSet = 2147483648.0;
  a.currentCpu = 3000000011.0;
  EXPECT_EQ(pass({a, b}), "");
  EXPECT_EQ(s.consoMap["r_a"], d + ";5368709120;2147483648");
  EXPECT_EQ(s.checkMap["r_a"], d + ";3000000000|2500000000;3000000011|2500000000");
  EXPECT_EQ(s.occupationMap["r_a"], d + ";1.5;1.5");
  EXPECT_EQ(s.prochainReleveMap["r_a"], 1700000021.0);
}

struct ResourcesCase {
  const char* resources;  // as the client gives it
  const char* planClass;
  bool otherProject;  // the project flagged non-CPU-intensive
  const char* text;
  double cpuLoad;
};

// The parameter interface is added separately because ActiveTasks already derives from the gtest
// base class; TestWithParam would bring in that base a second time.
class ResourcesText : public ActiveTasks, public ::testing::WithParamInterface<ResourcesCase> {};

TEST_P(ResourcesText, FollowsTheClientOrTheTaskKind) {
  const ResourcesCase& c = GetParam();
  Task t = task("r_1", "wu_a");
  t.resources = c.resources;
  t.planClass = c.planClass;
  std::string d = descriptor() + c.planClass;
  // The work unit, URL and version change together, since the application, project and platform
  // are looked up through them and must agree.
  if (c.otherProject) {
    t.wuName = "wu_n";
    t.url = kOther;
    t.versionNum = 200;
    d = "cpu;Other;probe|Probe;windows_x86_64;" + std::string(c.planClass);
  }
  std::string records = pass({t});
  // Searched for and not compared whole, because the same pass also writes deadline and project
  // records.
  EXPECT_NE(records.find(";resources;r_1;" + d + ";" + c.text + "\n"), std::string::npos)
      << records;
  EXPECT_DOUBLE_EQ(cycleValues().cpuLoadSum, c.cpuLoad);
}

// A text from the client is kept word for word and its leading number becomes the load: 4 for the
// CPUs plus GPU case, 0 where the text starts with no number. Without a text, plan class nci or a
// project flagged non-CPU-intensive gives 0.01, and the other cases give 1.
INSTANTIATE_TEST_SUITE_P(Cases, ResourcesText,
                         ::testing::Values(ResourcesCase{"", "nci", false, "0.01 CPUs", 0.01},
                                           ResourcesCase{"", "", false, "1 CPUs", 1.0},
                                           ResourcesCase{"", "mt", false, "1 CPUs", 1.0},
                                           ResourcesCase{"", "", true, "0.01 CPUs", 0.01},
                                           ResourcesCase{"0.5 CPUs", "", false, "0.5 CPUs", 0.5},
                                           ResourcesCase{"4 CPUs + 1 NVIDIA GPU", "cuda", false,
                                                         "4 CPUs + 1 NVIDIA GPU", 4.0},
                                           ResourcesCase{"NVIDIA GPU", "", false, "NVIDIA GPU",
                                                         0.0}));

// Five copies of a normal task, changed in one respect each, so every condition for executing is
// tested on its own. They are identified and get a run entry of weight 0, but start no series, add
// no load and do not make their project active.
TEST_F(ActiveTasks, OnlyExecutingTasksAreCountedAndSampled) {
  std::vector<Task> tasks(5);
  for (size_t i = 0; i < tasks.size(); ++i) {
    tasks[i].name = "r_" + std::to_string(i);
    tasks[i].wuName = "wu_a";
  }
  tasks[0].suspended = true;
  tasks[1].projectSuspended = true;
  tasks[2].state = 1;  // still downloading
  tasks[3].activeTask = false;
  tasks[4].activeTaskState = 9;  // suspended by the client
  std::string records = pass(tasks);
  EXPECT_EQ(records.find("active_project"), std::string::npos) << records;
  EXPECT_TRUE(cycleValues().activeTaskList.empty());
  EXPECT_EQ(cycleValues().cpuLoadSum, 0.0);
  EXPECT_TRUE(collectionState().consoMap.empty());
  EXPECT_TRUE(collectionState().ecartReleveMap.empty());
  EXPECT_EQ(collectionState().runMap.size(), 5u);
  for (const auto& run : collectionState().runMap) EXPECT_EQ(run.second, 0.0) << run.first;

  // A suspended task whose resources change still says so.
  nextCycle(60);
  tasks[0].resources = "0.5 CPUs";
  // The record appears because the text differs from the 1 CPUs stored in the first pass. Neither
  // a deadline record nor a project record comes with it.
  EXPECT_EQ(pass({tasks[0]}), "1700000060;resources;r_0;" + descriptor() + ";0.5 CPUs\n");
  EXPECT_EQ(cycleValues().cpuLoadSum, 0.0);
}

// The memory and slot series begin without a processor model, but the CPU time series does not.
// Once the model is known, the series starts under the descriptor stored at the first sighting,
// whose model part is empty.
TEST_F(ActiveTasks, CpuTimeSeriesWaitsForTheProcessorModel) {
  hostValues().processorModel.clear();
  Task t = task("r_a", "wu_a");
  pass({t});
  const std::string d = descriptor("");
  EXPECT_EQ(collectionState().consoMap["r_a"], d + ";1048576");
  EXPECT_EQ(collectionState().occupationMap["r_a"], d + ";1.5");
  EXPECT_EQ(collectionState().checkMap.count("r_a"), 0u);

  hostValues().processorModel = "cpu";
  // Eleven seconds pass the ten-second interval, so the second reading is due.
  nextCycle(11);
  t.currentCpu = 31.0;
  pass({t});
  EXPECT_EQ(collectionState().checkMap["r_a"], d + ";31|10") << "the descriptor of the sighting";
  EXPECT_EQ(collectionState().consoMap["r_a"], d + ";1048576;1048576");
}

// The comparison is strict: a received time equal to lastNewWu is not counted, while one second
// later is.
TEST_F(ActiveTasks, NewWorkIsWhatArrivedAfterTheLastScan) {
  Task same = task("r_same", "wu_a");
  same.received = 1700000000.0;
  Task later = task("r_later", "wu_b");
  later.received = 1700000001.0;
  pass({same, later});
  EXPECT_EQ(collectionState().newWuMap, (CountMap{{"Sandbox;worker|Worker", 1}}));
}

// The resources text is remembered among the cycle values, so clearing it brings those records
// back. The deadlines are remembered in the collection state, which survives, so no delai record
// is repeated.
TEST_F(ActiveTasks, RestartedProcessWritesTheResourcesAgain) {
  Task a = task("r_a", "wu_a");
  Task b = task("r_b", "wu_b");
  b.resources = "0.5 CPUs";
  pass({a, b});

  // A new process: the transient values are gone, the collection state stays.
  cycleValues().resourcesMap.clear();
  cycleValues().cpuLoadSum = 0;
  collectionState().activeProjects.clear();  // a fresh task reports its projects again
  nextCycle(60);
  const std::string d = descriptor();
  EXPECT_EQ(pass({a, b}), "1700000060;resources;r_a;" + d +
                              ";1 CPUs\n"
                              "1700000060;active_project;Sandbox;cpu;5;2394;42\n"
                              "projet;http://127.0.0.1/sandbox/;Sandbox\n"
                              "1700000060;resources;r_b;" +
                              d + ";0.5 CPUs\n");
}

// The bad results fail at different lookups: the project for r_p, the application for r_g, the
// platform for r_v. The good result comes last to show that the failures before it do not end the
// pass.
TEST_F(ActiveTasks, IdentificationFailuresSkipTheResultAndRetryNextCycle) {
  Task unknownProject = task("r_p", "wu_a");
  unknownProject.url = "http://nowhere.example/";
  Task ghost = task("r_g", "wu_ghost");
  Task badVersion = task("r_v", "wu_b");
  badVersion.versionNum = 999;
  Task good = task("r_a", "wu_a");

  StderrCapture log;
  std::string records = pass({unknownProject, ghost, badVersion, good});
  EXPECT_NE(log.text().find(" Erreur assignation project_name (node result) - project_url: "
                            "http://nowhere.example/\n"),
            std::string::npos)
      << log.text();
  EXPECT_NE(
      log.text().find(" Erreur assignation user_friendly_name (node app) - app_name: ghost\n"),
      std::string::npos);
  EXPECT_NE(log.text().find(" Erreur assignation platform (node app_version) - app_name: worker - "
                            "version_num: 999\n"),
            std::string::npos);
  EXPECT_EQ(collectionState().resultMap.size(), 1u) << "only the good result is identified";
  // This result had a known project and application and failed on its platform, yet not even its
  // deadlines are kept.
  EXPECT_EQ(collectionState().delaiMap.count("r_v"), 0u);
  EXPECT_NE(records.find(";resources;r_a;"), std::string::npos);
}

// Without a state file the pass falls back to get_state. Input sizes are not recorded from that
// source, so downloadMap stays empty, but the project directory is still derived from the URL.
TEST_F(ActiveTasks, RpcSourceIdentifiesWithoutInputSizes) {
  std::remove(data.file("client_state.xml").c_str());
  server.reply("get_state", readTestData("rpc/get_state.xml"));
  server.reply("get_results", readTestData("rpc/get_results_active.xml"));
  // Called directly, since pass() would replace the get_results reply loaded above.
  ASSERT_TRUE(sampleActiveTasks());
  EXPECT_EQ(clientLink().clientStateSource, ClientStateSource::kRpc);
  const std::string d = "cpu;Sandbox Project;sbworker|sbworker (sandbox);x86_64-pc-linux-gnu;";
  EXPECT_EQ(
      out.take(),
      "1700000000;delai;Sandbox Project;sbworker|sbworker (sandbox);;1797379188;1797984987\n"
      "1700000000;resources;sb_worker_1_0;" +
          d +
          ";1 CPUs\n"
          "1700000000;active_project;Sandbox Project;cpu;5;2394;4242\n"
          "projet;http://127.0.0.1/sandbox/;Sandbox Project\n"
          "1700000000;delai;Sandbox Project;sbworker|sbworker (sandbox);;1797379190;1797984987\n"
          "1700000000;resources;sb_worker_3_0;" +
          d + ";1 CPUs\n");
  EXPECT_TRUE(collectionState().downloadMap.empty());
  EXPECT_EQ(collectionState().dirMap["sb_worker_1_0"], project);
}

// The connection breaks off during the state reply, so nothing can be identified. The helper
// pass() still expects success, because the results themselves had arrived.
TEST_F(ActiveTasks, UnavailableClientStateStopsTheVisitButNotTheCycle) {
  std::remove(data.file("client_state.xml").c_str());
  server.script("get_state", {FakeRpcBehaviour::kCloseMidReply, readTestData("rpc/get_state.xml")});
  StderrCapture log;
  EXPECT_EQ(pass({task("r_a", "wu_a")}), "");
  EXPECT_NE(log.text().find("Erreur reception state ("), std::string::npos) << log.text();
  EXPECT_TRUE(collectionState().resultMap.empty());
  EXPECT_EQ(server.requestCount("get_state"), 1) << "the visit stops at the first failure";
}

// Here the request for the results fails, so the pass returns false. The failure time is kept for
// the client link, and the run weight stays at the 1.0 of the first pass.
TEST_F(ActiveTasks, FailedRequestSkipsThePass) {
  pass({task("r_a", "wu_a")});
  ASSERT_EQ(cycleValues().activeTaskList.size(), 1u);
  server.stop();
  nextCycle(60);
  StderrCapture log;
  EXPECT_FALSE(sampleActiveTasks());
  EXPECT_NE(log.text().find(" Erreur reception active_result\n"), std::string::npos);
  EXPECT_EQ(clientLink().lastFailedRequestTime, clock.seconds());
  EXPECT_EQ(out.take(), "");
  EXPECT_EQ(collectionState().runMap["r_a;" + descriptor()], 1.0);
}

}  // namespace
