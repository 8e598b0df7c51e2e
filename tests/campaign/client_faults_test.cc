// Faults of the observed client under a running vantrel program (test mode,
// two-second cycles, so that the output files are polled between cycles): the
// client crashes and is started again, hangs for longer than the 30 s receive
// timeout, or its client_state.xml is absent or cut in the middle of a
// rewrite. Vantrel logs, keeps cycling, catches up once the client is back,
// and accounts a worker task that finishes during or around the fault exactly
// once.
//
// The worker tasks wait on a gate file, so the test decides when each one
// finishes; the project server accepts the uploads and holds the reports, so
// a finished result stays in the client, uploaded (state 5).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "result_file_check.h"
#include "support/child_process.h"
#include "support/held_observer.h"
#include "support/project_server.h"
#include "support/real_client.h"
#include "support/scratch_dir.h"

namespace {

const char kDescriptor[] = "cpu;Sandbox Project;sbworker|sbworker (sandbox);x86_64-pc-linux-gnu;";

// A worker that computes one second, then waits for its gate file.
SandboxJob gatedJob(const std::string& name, long outputBytes) {
  SandboxJob job = sandboxJob(name);
  job.seconds = 1;
  job.outputBytes = outputBytes;
  job.commandLine = "1 " + std::to_string(outputBytes) + " 0 gate_" + name;
  return job;
}

int countOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

class ClientFault : public ::testing::Test {
 protected:
  // Starts the client with the given jobs, one running at a time.
  void startClient(const std::vector<SandboxJob>& jobs) {
    ASSERT_TRUE(server.start());
    server.holdAllAcks();
    SandboxProject project;
    project.uploadUrl = server.uploadUrl();
    project.schedulerUrl = server.schedulerUrl();
    project.apps[0].avgNcpus = 2;
    project.jobs = jobs;
    client = std::make_unique<RealClient>(project);
    ASSERT_TRUE(client->start()) << client->eventLog();
  }

  // Vantrel in test mode on dataDir, asking the client's GUI RPC port.
  void startVantrel(const std::string& dataDir) {
    pid = startChild(VANTREL_EXE,
                     {"-t", dataDir, "-p", std::to_string(client->port()), "-c", "2", "-n", "200"},
                     task.path(), task.file("life.log"));
  }

  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      waitChild(pid, 30);
    }
  }

  std::string out() const { return readFile(task.file("out")); }
  std::string log() const { return readFile(task.file("stderr.txt")); }
  int cycles() const { return static_cast<int>(viewResultFile(out()).cycles.size()); }

  bool identified(const std::string& result) const {
    return out().find(";resources;" + result + ";") != std::string::npos;
  }
  bool accounted(const std::string& result) const {
    return out().find(";run;" + result + ";") != std::string::npos;
  }
  // The job of the two that the client runs first (it does not keep the
  // order of the state file), once Vantrel has identified its result; empty
  // when neither is identified in time.
  std::string firstIdentified(const std::string& a, const std::string& b) const {
    std::string first;
    waitFor(
        [&] {
          if (identified(a + "_0")) first = a;
          if (first.empty() && identified(b + "_0")) first = b;
          return !first.empty();
        },
        60);
    return first;
  }
  void openGate(const std::string& job) const {
    writeFile(client->projectDir() + "/gate_" + job, "");
  }
  bool finished(const std::string& result) const {
    std::string state = stateFileResultState(client->dataDir(), result);
    return state == "4" || state == "5";
  }
  bool uploaded(const std::string& result) const {
    return stateFileResultState(client->dataDir(), result) == "5";
  }

  // The records of a finished result, each exactly once: its three series
  // and its run weight. Its durations and upload are written when the client
  // had uploaded it by the time it was accounted (uploaded says it must have),
  // and then once only.
  void expectAccountedOnce(const std::string& job, long outputBytes, bool uploaded) {
    std::string text = out();
    SCOPED_TRACE(job);
    const std::string result = job + "_0";
    EXPECT_EQ(countOf(text, ";conso|" + job + ";"), 1) << text;
    EXPECT_EQ(countOf(text, ";check|" + job + ";"), 1) << text;
    EXPECT_EQ(countOf(text, ";occupation;" + std::string(kDescriptor)), countOf(text, ";check|"))
        << text;
    EXPECT_EQ(countOf(text, ";run;" + result + ";"), 1) << text;
    int durations = countOf(text, ";duree|" + job + ";");
    int uploads = countOf(text, ";upload;" + std::string(kDescriptor) + ";" +
                                    std::to_string(outputBytes) + ".000000;");
    EXPECT_EQ(durations, uploads) << text;
    EXPECT_LE(durations, 1) << text;
    if (uploaded) {
      EXPECT_EQ(durations, 1) << text;
    }
    ResultFileView view = viewResultFile(text);
    EXPECT_EQ(view.malformed, "");
    EXPECT_EQ(cycleSequenceFault(view), "");
  }

  ProjectServer server;
  std::unique_ptr<RealClient> client;
  ScratchDir task;
  int pid = -1;
};

// The client and its tasks die at once, as in a power cut, right after a
// worker ended; the client comes back, uploads that result and runs the
// second worker, which the crash had cut, again to its end.
TEST_F(ClientFault, ClientKilledAndStartedAgain) {
  startClient({gatedJob("crash_a", 1111), gatedJob("crash_b", 2222)});
  startVantrel(client->dataDir());
  const std::string first = firstIdentified("crash_a", "crash_b");
  ASSERT_NE(first, "") << log() << client->eventLog();
  const std::string second = first == "crash_a" ? "crash_b" : "crash_a";

  // The first worker ends; the crash follows at once, most often before
  // Vantrel's next cycle has seen the result leave the active list, and
  // before its upload.
  openGate(first);
  ASSERT_TRUE(waitFor([&] { return finished(first + "_0"); }, 60)) << client->eventLog();
  ::kill(client->pid(), SIGKILL);
  for (int task : processesUnder(client->dataDir() + "/slots")) ::kill(task, SIGKILL);
  client->stop(0);
  int cyclesAtCrash = cycles();

  // Vantrel goes on cycling against a dead client and says so.
  ASSERT_TRUE(waitFor([&] { return cycles() >= cyclesAtCrash + 2; }, 60)) << log();
  EXPECT_NE(log().find("can't connect to localhost"), std::string::npos) << log();

  ASSERT_TRUE(client->resume()) << client->eventLog();
  ASSERT_TRUE(waitFor([&] { return accounted(first + "_0"); }, 90)) << log();
  ASSERT_TRUE(waitFor([&] { return identified(second + "_0"); }, 90)) << log();
  openGate(second);
  ASSERT_TRUE(waitFor([&] { return accounted(second + "_0"); }, 90)) << log() << client->eventLog();
  // One more cycle after the accounting: nothing is accounted again.
  int cyclesNow = cycles();
  ASSERT_TRUE(waitFor([&] { return cycles() >= cyclesNow + 2; }, 60)) << log();
  expectAccountedOnce("crash_a", 1111, false);
  expectAccountedOnce("crash_b", 2222, false);
}

// The client stops answering (SIGSTOP) for longer than the receive timeout
// while a worker finishes; SIGCONT brings it back.
TEST_F(ClientFault, ClientHangsLongerThanTheReceiveTimeout) {
  startClient({gatedJob("hang_a", 3333)});
  startVantrel(client->dataDir());
  ASSERT_TRUE(waitFor([&] { return identified("hang_a_0"); }, 60)) << log();

  ::kill(client->pid(), SIGSTOP);
  openGate("hang_a");
  int cyclesAtHang = cycles();
  // A request blocks until its 30 s timeout; the failure is logged, and the
  // cycles go on meanwhile with the spacing between requests.
  bool logged = waitFor([&] { return log().find("Erreur") != std::string::npos; }, 45);
  bool cycled = waitFor([&] { return cycles() > cyclesAtHang + 1; }, 30);
  ::kill(client->pid(), SIGCONT);
  ASSERT_TRUE(logged) << log();
  ASSERT_TRUE(cycled) << log();

  ASSERT_TRUE(waitFor([&] { return uploaded("hang_a_0"); }, 90)) << client->eventLog();
  ASSERT_TRUE(waitFor([&] { return accounted("hang_a_0"); }, 90)) << log();
  int cyclesNow = cycles();
  ASSERT_TRUE(waitFor([&] { return cycles() >= cyclesNow + 2; }, 60)) << log();
  expectAccountedOnce("hang_a", 3333, true);
}

// Vantrel reads its client_state.xml from a data directory whose state file
// the test controls (the projects and slots are the client's own): a copy of
// the client's file, kept current, then absent while a worker finishes, then
// cut in the middle as a rewrite caught half-way would leave it while a
// second worker finishes, then whole again. The GUI RPC answers throughout.
TEST_F(ClientFault, StateFileAbsentOrCutWhileWorkersFinish) {
  startClient({gatedJob("file_a", 4444), gatedJob("file_b", 5555)});
  ScratchDir view;
  ASSERT_EQ(::symlink((client->dataDir() + "/projects").c_str(), view.file("projects").c_str()), 0);
  ASSERT_EQ(::symlink((client->dataDir() + "/slots").c_str(), view.file("slots").c_str()), 0);
  // What the mirror does with the client's file: copy, leave absent, or cut.
  enum Mode { kCopy, kAbsent, kCut };
  std::atomic<int> mode{kCopy};
  std::atomic<bool> running{true};
  std::string target = view.file("client_state.xml");
  std::thread mirror([&] {
    while (running) {
      std::string whole = readFile(client->dataDir() + "/client_state.xml");
      std::string scratch = view.file("client_state_next.xml");
      if (!whole.empty() && mode == kCopy) {
        writeFile(scratch, whole);
        std::rename(scratch.c_str(), target.c_str());
      } else if (!whole.empty() && mode == kCut) {
        writeFile(scratch, whole.substr(0, whole.size() / 2));
        std::rename(scratch.c_str(), target.c_str());
      } else if (mode == kAbsent) {
        std::remove(target.c_str());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  struct StopMirror {
    std::atomic<bool>& running;
    std::thread& mirror;
    ~StopMirror() {
      running = false;
      mirror.join();
    }
  } stopMirror{running, mirror};

  ASSERT_TRUE(waitFor([&] { return fileExists(target); }, 30));
  startVantrel(view.path());
  const std::string first = firstIdentified("file_a", "file_b");
  ASSERT_NE(first, "") << log() << client->eventLog();
  const std::string second = first == "file_a" ? "file_b" : "file_a";

  mode = kAbsent;
  openGate(first);
  ASSERT_TRUE(waitFor([&] { return accounted(first + "_0"); }, 90)) << log();
  ASSERT_TRUE(waitFor([&] { return identified(second + "_0"); }, 90)) << log();

  mode = kCut;
  openGate(second);
  ASSERT_TRUE(waitFor([&] { return accounted(second + "_0"); }, 90)) << log();
  int cyclesNow = cycles();
  ASSERT_TRUE(waitFor([&] { return cycles() >= cyclesNow + 2; }, 60)) << log();

  mode = kCopy;
  cyclesNow = cycles();
  ASSERT_TRUE(waitFor([&] { return cycles() >= cyclesNow + 2; }, 60)) << log();
  expectAccountedOnce("file_a", 4444, false);
  expectAccountedOnce("file_b", 5555, false);
}

}  // namespace
