// Names as a project may choose them, with quotes, brackets and bytes of
// other alphabets, run by a real client and observed by the real vantrel
// program: every lookup finds exactly its own element (the names travel as
// query variables) and every path built from a name (input files, output
// files) is the file of that name, so the records carry the names unchanged
// and the sizes of the right files.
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

bool has(const std::vector<std::string>& all, const std::string& suffix) {
  for (const std::string& line : all) {
    std::string::size_type stamp = line.find(';');
    if (stamp != std::string::npos && line.compare(stamp, std::string::npos, suffix) == 0)
      return true;
  }
  return false;
}

TEST(OddNamesRealClient, RecordsCarryTheNamesAndTheRightSizes) {
  const std::string project = "Proj 'single' \"double\" [0] (p) \xc3\xa9\xe4\xb8\xad";
  const std::string app = "app'\"[1]\xc3\xbc";
  const std::string friendly = "Friendly \"x\" [y] 'z' $n \xc3\xa0";
  const std::string workUnit = "wu'q\"[0]|x') or ('1'='1\xc3\xa9";
  const std::string result = workUnit + "_0";

  ProjectServer server;
  ASSERT_TRUE(server.start());
  server.holdAllAcks();
  SandboxProject sandbox;
  sandbox.name = project;
  sandbox.uploadUrl = server.uploadUrl();
  sandbox.schedulerUrl = server.schedulerUrl();
  sandbox.apps[0].name = app;
  sandbox.apps[0].userFriendlyName = friendly;
  // A plain work unit of a plain app comes first in the client's state: a
  // name that widened a query would find it.
  SandboxApp plain;
  plain.name = "plain";
  plain.userFriendlyName = "Plain";
  sandbox.apps.insert(sandbox.apps.begin(), plain);
  SandboxJob plainJob = sandboxJob("plain_wu", "plain");
  plainJob.suspended = true;
  plainJob.inputBytes = 999;
  sandbox.jobs.push_back(plainJob);
  SandboxJob job = sandboxJob(workUnit, app);
  job.outputBytes = 4321;
  job.inputBytes = 1234;
  job.commandLine = "1 4321 0 odd_gate";  // ends when the test lets it
  sandbox.jobs.push_back(job);

  RealClient client(sandbox);
  ASSERT_TRUE(client.start()) << client.eventLog();
  ASSERT_TRUE(waitFor(
      [&] { return readFile(client.projectDir() + "/" + result + "_0").size() == 4321; }, 60))
      << client.eventLog();
  ScratchDir task;
  int pid = startVantrel(testedBuild(),
                         testModeArguments(testedBuild(), client.dataDir(), client.port(), 5, 5),
                         task.path());
  bool seen = waitOutputSized(task.file("cache"), result, 60);
  FinalTimes times;
  bool settled = seen && endTaskWhileHeld(pid, client.dataDir(), client.projectDir(), "odd_gate",
                                          result, nullptr, times, 120);
  if (!settled) ::kill(pid, SIGKILL);
  ASSERT_TRUE(settled) << readFile(task.file("out")) << client.eventLog();
  int status = waitChild(pid, 120);
  if (status == -1000) ::kill(pid, SIGKILL);
  ASSERT_EQ(status, 0) << readFile(task.file("stderr.txt"));

  const std::string out = readFile(task.file("out"));
  const std::vector<std::string> all = completeLines(out);
  const std::string kind = project + ";" + app + "|" + friendly;
  const std::string descriptor = "cpu;" + kind + ";x86_64-pc-linux-gnu;";
  EXPECT_TRUE(has(all, ";resources;" + result + ";" + descriptor + ";1 CPUs")) << out;
  EXPECT_NE(out.find(";active_project;" + project + ";cpu;"), std::string::npos) << out;
  EXPECT_NE(out.find("projet;" + sandbox.masterUrl + ";" + project + "\n"), std::string::npos)
      << out;
  // The upload carries the size of the output file named after the result,
  // the download the size of the input file named after the work unit (the
  // plain work unit's input has 999 bytes).
  bool upload = false, download = false;
  for (const std::string& line : all) {
    upload = upload || line.find(";upload;" + descriptor + ";4321.000000;") != std::string::npos;
    download = download || line.find(";download;" + kind + ";1234.000000;") != std::string::npos;
  }
  EXPECT_TRUE(upload) << out;
  EXPECT_TRUE(download) << out;
  EXPECT_NE(out.find(";duree|" + workUnit + ";" + descriptor + ";"), std::string::npos) << out;
  EXPECT_NE(out.find(";run;" + result + ";" + descriptor + ";"), std::string::npos) << out;
  EXPECT_EQ(out.find("Erreur"), std::string::npos) << out;
}

}  // namespace
