// After boinc_init the runtime sends a 10 Hz timer signal to the main thread.
// A request whose reply takes longer than that must still succeed, and the
// thread's signal mask must be as before once the request is over. The
// runtime is initialised in a forked child so that this test process keeps
// its own signal disposition and standard error.
#include <boinc_api.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "client/client_link.h"
#include "state/process.h"
#include "support/child_process.h"
#include "support/fake_rpc_server.h"
#include "support/scratch_dir.h"

namespace {

volatile sig_atomic_t timerSignals = 0;
void (*runtimeHandler)(int) = nullptr;

void countingHandler(int signal) {
  ++timerSignals;
  if (runtimeHandler != nullptr) runtimeHandler(signal);
}

bool timerSignalBlocked() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGALRM) == 1;
}

// Exit codes of the child.
enum ChildOutcome {
  kSucceeded = 0,
  kChdirFailed = 10,
  kInitFailed,
  kNoTimerSignal,
  kRequestFailed,
  kMaskNotRestored,
};

int requestUnderRuntimeTimer(const std::string& directory, int port) {
  if (::chdir(directory.c_str()) != 0) return kChdirFailed;
  if (boinc_init() != 0) return kInitFailed;
  // Count the runtime's signals, still handing them to its own handler.
  struct sigaction current;
  sigaction(SIGALRM, nullptr, &current);
  if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler != SIG_DFL &&
      current.sa_handler != SIG_IGN) {
    runtimeHandler = current.sa_handler;
  }
  struct sigaction counting = current;
  counting.sa_flags &= ~SA_SIGINFO;
  counting.sa_handler = countingHandler;
  sigaction(SIGALRM, &counting, nullptr);
  for (int i = 0; i < 100 && timerSignals == 0; ++i) ::usleep(20000);
  if (timerSignals == 0) return kNoTimerSignal;

  runParams().guiRpcPort = port;
  int status = fetchCcStatus();
  if (status != 0) return kRequestFailed;
  if (timerSignalBlocked()) return kMaskNotRestored;
  return kSucceeded;
}

TEST(ClientLinkTimerSignal, SlowReplySurvivesTheRuntimeTimer) {
  FakeRpcServer server;
  FakeRpcScript slow;
  slow.reply = readTestData("rpc/get_cc_status.xml");
  slow.delayMillis = 1500;
  server.script("get_cc_status", slow);
  ScratchDir dir;
  ASSERT_FALSE(timerSignalBlocked());

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(requestUnderRuntimeTimer(dir.path(), server.port()));
  int status = waitChild(pid, 60);
  EXPECT_EQ(kSucceeded, status) << readFile(dir.file("stderr.txt"));
  EXPECT_EQ(1, server.requestCount("get_cc_status"));
}

}  // namespace
