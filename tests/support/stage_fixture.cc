/*
 * Puts the process into a known state before each test and builds the client data that the stages
 * read. SetUp goes through resetAll, which clears the process state, points the run parameters at
 * the scratch directory and opens a numbered result file. Tests then write a client_state.xml,
 * build a reply text or add active results, and read the output back with records.
 */
#include "support/stage_fixture.h"

#include <cstdio>
#include <cstring>

#include "client/client_link.h"
#include "client/client_state.h"
#include "output/result_writer.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_rpc_server.h"
#include "support/process_reset.h"

void StageFixture::SetUp() { resetAll(); }

void StageFixture::TearDown() {
  // The capture goes first because its destructor closes the process-wide result file; the state
  // is reset only after that.
  result.reset();
  resetProcessState();
}

void StageFixture::resetAll() {
  // The reset must come before the assignments below, which put this test's clock, directory and
  // port on top of the cleared state.
  resetProcessState();
  collectionState().cycleStartTime = kCycleStart;
  cycleValues().currentTime = kCycleStart;
  runParams().clientDataDir = dir.path();
  runParams().guiRpcPort = unusedLoopbackPort();
  // A state file left by the previous case would otherwise be read by the next one. The return
  // value is ignored, as the file is often not there.
  std::remove(dir.file("client_state.xml").c_str());
  std::string out = dir.file("out" + std::to_string(++resultFileNumber));
  // An existing capture is restarted, not replaced. Assigning a new one would open the new file
  // first and then run the old one's destructor, which closes the same process-wide file and so
  // cuts off the new capture.
  if (result == nullptr) {
    result = std::make_unique<ResultCapture>(out);
  } else {
    result->restart(out);
  }
}

std::string StageFixture::records() { return result->all(); }

void StageFixture::writeClientState(const std::vector<StateFileResult>& results) {
  std::string xml =
      "<client_state>\n<project>\n    <master_url>http://127.0.0.1/sandbox/</master_url>\n"
      "    <project_name>Sandbox</project_name>\n</project>\n";
  // Texts go in verbatim, with no XML escaping, so a test can also write malformed numbers. Only
  // the exact state text "5" adds ready_to_report.
  for (const StateFileResult& r : results) {
    xml += "<result>\n    <name>" + r.name + "</name>\n";
    if (!r.finalCpuTime.empty())
      xml += "    <final_cpu_time>" + r.finalCpuTime + "</final_cpu_time>\n";
    if (!r.finalElapsedTime.empty()) {
      xml += "    <final_elapsed_time>" + r.finalElapsedTime + "</final_elapsed_time>\n";
    }
    xml += "    <exit_status>0</exit_status>\n    <state>" + r.state + "</state>\n";
    if (!r.planClass.empty()) xml += "    <plan_class>" + r.planClass + "</plan_class>\n";
    if (r.state == "5") xml += "    <ready_to_report/>\n";
    xml += "</result>\n";
  }
  xml += "</client_state>\n";
  writeFile(dir.file("client_state.xml"), xml);
}

void StageFixture::writeClientStateBody(const std::string& body) {
  writeFile(dir.file("client_state.xml"), "<client_state>\n" + body + "</client_state>\n");
}

std::string resultsReply(const std::vector<RpcResult>& results) {
  std::string xml = "<boinc_gui_rpc_reply>\n<results>\n";
  // Only the numeric fields pass through this fixed buffer; the strings are appended to xml
  // directly and may have any length.
  char line[512];
  for (const RpcResult& r : results) {
    xml += "<result>\n    <name>" + r.name + "</name>\n    <wu_name>" + r.wuName +
           "</wu_name>\n    <platform>x86_64-pc-linux-gnu</platform>\n"
           "    <version_num>100</version_num>\n    <plan_class>" +
           r.planClass + "</plan_class>\n    <project_url>" + r.projectUrl + "</project_url>\n";
    std::snprintf(line, sizeof line,
                  "    <final_cpu_time>%f</final_cpu_time>\n"
                  "    <final_elapsed_time>%f</final_elapsed_time>\n"
                  "    <exit_status>0</exit_status>\n    <state>%d</state>\n"
                  "    <report_deadline>1797984987.000000</report_deadline>\n"
                  "    <received_time>%f</received_time>\n",
                  r.finalCpuTime, r.finalElapsedTime, r.state, r.receivedTime);
    xml += line;
    if (r.readyToReport) xml += "    <ready_to_report/>\n";
    xml += "</result>\n";
  }
  return xml + "</results>\n</boinc_gui_rpc_reply>\n";
}

// The list holds the same pointer, so changes made through the returned reference show up in the
// active list. A name longer than the field is cut, and the local result hides the fixture's
// capture of that name.
RESULT& StageFixture::addActive(const std::string& name) {
  RESULT* result = new RESULT();
  std::strncpy(result->name, name.c_str(), sizeof result->name - 1);
  clientLink().activeResults.results.push_back(result);
  return *result;
}

int StageFixture::countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  // The search resumes one character after each match, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}
