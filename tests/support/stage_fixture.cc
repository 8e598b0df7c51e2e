#include "support/stage_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "client/client_link.h"
#include "client/client_state.h"
#include "output/result_writer.h"
#include "run/parameters.h"
#include "run/process_state.h"
#include "state/collection_state.h"

void StageFixture::SetUp() { resetAll(); }

void StageFixture::TearDown() {
  if (resultFile.isOpen) resultFile.file.close();
  resultFile.isOpen = false;
  activeResults.clear();
  allResults.clear();
  stateLoaded = false;
  ClientStateSource.clear();
  lastFailedRequestTime = 0;
}

void StageFixture::resetAll() {
  collectionState = CollectionState();
  collectionState.cycleStartTime = kCycleStart;
  currentTime = kCycleStart;
  processorModel.clear();
  resourcesMap.clear();
  activeTaskList.clear();
  cpuLoadSum = 0;
  correctionFactor = 1.0;
  pendingUploadMap.clear();
  activeResults.clear();
  allResults.clear();
  stateLoaded = false;
  ClientStateSource.clear();
  lastFailedRequestTime = 0;
  runParams.clientDataDir = dir.path();
  runParams.guiRpcPort = unusedPort();
  if (resultFile.isOpen) resultFile.file.close();
  std::remove(dir.file("client_state.xml").c_str());
  std::string out = dir.file("out" + std::to_string(++resultFileNumber));
  ASSERT_EQ(resultWriterOpen(resultFile, out.c_str(), "wb"), 0);
}

std::string StageFixture::records() {
  resultFlush();
  return readFile(dir.file("out" + std::to_string(resultFileNumber)));
}

void StageFixture::writeClientState(const std::vector<StateFileResult>& results) {
  std::string xml =
      "<client_state>\n<project>\n    <master_url>http://127.0.0.1/sandbox/</master_url>\n"
      "    <project_name>Sandbox</project_name>\n</project>\n";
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

RESULT& StageFixture::addActive(const std::string& name) {
  RESULT* result = new RESULT();
  std::strncpy(result->name, name.c_str(), sizeof result->name - 1);
  activeResults.results.push_back(result);
  return *result;
}

void StageFixture::beginCaptureStderr() { ::testing::internal::CaptureStderr(); }

std::string StageFixture::endCaptureStderr() { return ::testing::internal::GetCapturedStderr(); }

int StageFixture::countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

int StageFixture::unusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}
