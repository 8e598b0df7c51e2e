// The real-client harness itself, which later tests build on: a crafted job
// runs the sandbox worker to completion, and stopping leaves no task behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"

namespace {

TEST(RealClientHarness, RunsCraftedJobsAndStopsEveryProcess) {
  SandboxProject project;
  SandboxJob shortJob = sandboxJob("wu_short");
  shortJob.seconds = 1;
  shortJob.outputBytes = 4096;
  project.jobs.push_back(shortJob);
  project.jobs.push_back(sandboxJob("wu_long"));
  RealClient client(project);
  ASSERT_TRUE(client.start()) << client.eventLog();

  // No upload server answers, so the output stays in the project directory.
  ASSERT_TRUE(waitFor(
      [&] {
        return client.eventLog().find("Computation for task wu_short_0 finished") !=
               std::string::npos;
      },
      60))
      << client.eventLog();
  std::error_code error;
  EXPECT_EQ(std::filesystem::file_size(client.projectDir() + "/wu_short_0_0", error), 4096u);
  ASSERT_TRUE(waitFor([&] { return !processesUnder(client.dataDir() + "/slots").empty(); }, 30))
      << client.eventLog();

  // A grace period too short for the client's own shutdown: the client and
  // the long task are killed.
  int clientPid = client.pid();
  client.stop(0.5);
  EXPECT_TRUE(processesUnder(client.dataDir() + "/slots").empty());
  EXPECT_NE(::kill(clientPid, 0), 0) << "the client is still there";
}

}  // namespace
