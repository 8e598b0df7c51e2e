// Finished-work accounting against a real BOINC client: a sandbox worker
// finishes and uploads its output to the loopback project server; the result is
// then completed from the client's own final state, first from its state
// file, then from its GUI RPC answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "client/client_link.h"
#include "client/client_state.h"
#include "observe/finished_work.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/child_process.h"
#include "support/project_server.h"
#include "support/real_client.h"
#include "support/stage_fixture.h"

using ::testing::IsEmpty;

namespace {

const char kDescriptor[] = ";Sandbox Project;sbworker|sbworker (sandbox);x86_64-pc-linux-gnu;";
const long kOutputBytes = 12345;  // above 8 KiB: the client asks for the size first

class FinishedWorkRealClient : public StageFixture {
 protected:
  // Runs one short worker job through to its upload. The scheduler is left
  // unreachable, so the result stays in the client, ready to report.
  void runWorker(const std::string& workUnit) {
    ASSERT_TRUE(server.start());
    project.uploadUrl = server.uploadUrl();
    SandboxJob job = sandboxJob(workUnit);
    job.seconds = 1;
    job.outputBytes = kOutputBytes;
    job.inputBytes = 2048;
    project.jobs.push_back(job);
    client.reset(new RealClient(project));
    ASSERT_TRUE(client->start()) << client->eventLog();
    runParams().guiRpcPort = client->port();
    ASSERT_TRUE(waitFor([&] { return server.hasUpload(workUnit + "_0_0"); }, 90))
        << client->eventLog();
    EXPECT_EQ(server.upload(workUnit + "_0_0").size(), static_cast<size_t>(kOutputBytes));
  }

  // What the active-task pass and the poll leave for a result.
  void identify(const std::string& name) {
    collectionState().resultMap[name] = kDescriptor;
    collectionState().downloadMap[name] =
        "Sandbox Project;sbworker|sbworker (sandbox);2048.000000;";
    collectionState().runMap[name + ";" + kDescriptor] = 1;
    collectionState().dirMap[name] = client->projectDir();
    collectionState().nbFileResultMap[name] = 1;
    collectionState().sizeFileResultMap[name + "_0"] = kOutputBytes;
    cycleValues().pendingUploadMap[name] = "12345.000000";
  }

  // The poll's call, repeated until the client shows the result uploaded.
  bool completedByPoll(const std::string& name) {
    return waitFor(
        [&] {
          clientLink().stateLoaded = false;
          // A pass without the client's state is tried again; the map says
          // when the result was completed.
          static_cast<void>(completeFinishedResult(name));
          return collectionState().dureeMap.count(name) == 1;
        },
        60);
  }

  SandboxProject project;
  ProjectServer server;
  std::unique_ptr<RealClient> client;
};

TEST_F(FinishedWorkRealClient, FileSourceWritesFinalTimesAsTheStateFileHoldsThem) {
  runWorker("fw_file");
  runParams().clientDataDir = client->dataDir();
  identify("fw_file_0");
  ASSERT_TRUE(completedByPoll("fw_file_0")) << client->eventLog();
  EXPECT_EQ(clientLink().clientStateSource, ClientStateSource::kFile);

  pugi::xml_document file;
  ASSERT_TRUE(waitFor(
      [&] { return bool(file.load_file((client->dataDir() + "/client_state.xml").c_str())); }, 10));
  pugi::xml_node result;
  for (pugi::xml_node r : file.child("client_state").children("result")) {
    if (std::string(r.child_value("name")) == "fw_file_0") result = r;
  }
  const std::string cpu = result.child_value("final_cpu_time");
  const std::string elapsed = result.child_value("final_elapsed_time");
  ASSERT_NE(cpu.find('.'), std::string::npos) << cpu;

  accountFinishedWork();

  const std::string d = kDescriptor;
  EXPECT_EQ(records(),
            "1797380300;upload;" + d + ";12345.000000;" + cpu + "\n" +
                "1797380300;download;Sandbox Project;sbworker|sbworker (sandbox);2048.000000;;" +
                cpu + "\n" + "1797380300;duree|fw_file;" + d + ";" + cpu + ";" + elapsed + ";\n" +
                "1797380300;run;fw_file_0;" + d + ";1;\n");
  EXPECT_THAT(collectionState().resultMap, IsEmpty());
  EXPECT_THAT(collectionState().sizeFileResultMap, IsEmpty());
}

TEST_F(FinishedWorkRealClient, RpcSourceWritesWholeSeconds) {
  runWorker("fw_rpc");
  // No state file where the stage looks: the client's list of all results
  // answers instead.
  identify("fw_rpc_0");
  ASSERT_TRUE(completedByPoll("fw_rpc_0")) << client->eventLog();
  EXPECT_EQ(clientLink().clientStateSource, ClientStateSource::kRpc);
  std::string cpu, elapsed;
  for (const RESULT* r : clientLink().allResults.results) {
    if (std::strcmp(r->name, "fw_rpc_0") != 0) continue;
    cpu = std::to_string(static_cast<int>(r->final_cpu_time));
    elapsed = std::to_string(static_cast<int>(r->final_elapsed_time));
  }
  ASSERT_FALSE(cpu.empty());
  EXPECT_EQ(collectionState().dureeMap["fw_rpc_0"], kDescriptor + (";" + cpu) + ";" + elapsed);

  accountFinishedWork();
  EXPECT_THAT(records(), ::testing::HasSubstr(";upload;" + std::string(kDescriptor) +
                                              ";12345.000000;" + cpu + "\n"));
  EXPECT_THAT(collectionState().resultMap, IsEmpty());
}

}  // namespace
