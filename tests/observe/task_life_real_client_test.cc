// The whole road of a result, with the real vantrel program (of the build the
// test program runs: tests/wine runs vantrel.exe) observing a real BOINC
// client in test mode: a worker task runs, finishes, uploads to the
// loopback project server and is reported; the scheduler's reply hands out a
// new job, which the end of the run counts as new work.
//
// The scheduler does not acknowledge reports, so the finished result stays in
// the client in state 5 as it does on a volunteer's host, where reports wait
// for the next scheduler contact.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/held_observer.h"
#include "support/project_server.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"
#include "support/vantrel_program.h"

namespace {

const char kDescriptor[] = "cpu;Sandbox Project;sbworker|sbworker (sandbox);x86_64-pc-linux-gnu;";

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A one-second job of the worker with a 10-byte output, as a scheduler reply
// hands it out.
OfferedJob newJob() {
  OfferedJob job;
  job.workUnitName = "life_new";
  job.appName = "sbworker";
  job.commandLine = "1 10";
  job.seconds = 1;
  job.maxOutputBytes = 10000000;
  return job;
}

TEST(TaskLifeRealClient, FinishedResultIsRecordedAndNewWorkCounted) {
  ProjectServer server;
  ASSERT_TRUE(server.start());
  server.holdAllAcks();
  SandboxProject project;
  project.uploadUrl = server.uploadUrl();
  project.schedulerUrl = server.schedulerUrl();
  SandboxJob job = sandboxJob("life_w");
  job.seconds = 2;
  job.outputBytes = 12345;
  job.inputBytes = 2048;
  // Held until the test lets it end (see below).
  job.commandLine = "2 12345 0 life_gate";
  project.jobs.push_back(job);
  server.offerJob(newJob());

  RealClient client(project);
  ASSERT_TRUE(client.start()) << client.eventLog();
  // The output lies in the project directory before Vantrel starts, so that
  // every output sweep of Vantrel's finds it.
  const std::string output = client.projectDir() + "/life_w_0_0";
  ASSERT_TRUE(waitFor([&] { return readFile(output).size() == 12345; }, 60)) << client.eventLog();
  ScratchDir task;
  int pid = startVantrel(testedBuild(),
                         testModeArguments(testedBuild(), client.dataDir(), client.port(), 5, 5),
                         task.path());
  bool seen = waitOutputSized(task.file("cache"), "life_w_0", 60);
  if (!seen) ::kill(pid, SIGKILL);
  ASSERT_TRUE(seen) << readFile(task.file("out")) << readFile(task.file("stderr.txt"));

  // The worker ends, uploads and is reported, and the new job arrives, while
  // Vantrel is held: its next pass finds the result uploaded and the end of
  // its run finds the new work, however slow the machine.
  FinalTimes times;
  bool settled = endTaskWhileHeld(
      pid, client.dataDir(), client.projectDir(), "life_gate", "life_w_0",
      [&] {
        return server.hasReport("life_w_0") &&
               !stateFileResultState(client.dataDir(), "life_new_0").empty();
      },
      times, 120);
  if (!settled) ::kill(pid, SIGKILL);
  ASSERT_TRUE(settled) << client.eventLog();
  const std::string cpu = times.cpu, elapsed = times.elapsed;
  int status = waitChild(pid, 120);
  if (status == -1000) ::kill(pid, SIGKILL);
  ASSERT_EQ(status, 0) << readFile(task.file("stderr.txt"));
  EXPECT_EQ(server.upload("life_w_0_0").size(), 12345u);
  EXPECT_TRUE(server.hasReport("life_w_0")) << client.eventLog();

  const std::string out = readFile(task.file("out"));
  const std::vector<std::string> all = completeLines(out);
  const std::string d = kDescriptor;
  size_t upload = 0;
  while (upload < all.size() &&
         all[upload].find(";upload;" + d + ";12345.000000;") == std::string::npos) {
    ++upload;
  }
  ASSERT_LT(upload + 6, all.size()) << out;
  const std::string stamp = all[upload].substr(0, all[upload].find(';') + 1);
  EXPECT_EQ(all[upload], stamp + "upload;" + d + ";12345.000000;" + cpu);
  EXPECT_EQ(all[upload + 1],
            stamp + "download;Sandbox Project;sbworker|sbworker (sandbox);2048.000000;;" + cpu);
  EXPECT_TRUE(startsWith(all[upload + 2], stamp + "conso|life_w;" + d + ";")) << out;
  EXPECT_TRUE(startsWith(all[upload + 3], stamp + "check|life_w;" + d + ";")) << out;
  EXPECT_TRUE(startsWith(all[upload + 4], stamp + "occupation;" + d + ";")) << out;
  EXPECT_EQ(all[upload + 5], stamp + "duree|life_w;" + d + ";" + cpu + ";" + elapsed + ";");
  EXPECT_TRUE(startsWith(all[upload + 6], stamp + "run;life_w_0;" + d + ";")) << out;

  // The job handed out with the report arrived during the run: one new
  // result, counted once.
  int newWork = 0;
  for (const std::string& line : all) {
    if (line.find(";New_wu;") == std::string::npos) continue;
    ++newWork;
    EXPECT_THAT(line, ::testing::EndsWith(";New_wu;Sandbox Project;sbworker|sbworker (sandbox);1"));
  }
  EXPECT_EQ(newWork, 1) << out << client.eventLog();
}

}  // namespace
