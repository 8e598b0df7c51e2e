#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/platform.h"

namespace {

struct Progress {
  bool started = false;
  bool finished = false;
};

int* volatile nowhere = nullptr;

// A real processor fault, as in a driver: the sanitizer build must not turn
// it into a report of its own.
__attribute__((no_sanitize("undefined"))) void writeToNowhere(void* context) {
  static_cast<Progress*>(context)->started = true;
  *nowhere = 1;
  static_cast<Progress*>(context)->finished = true;
}
void raiseBusError(void* context) {
  static_cast<Progress*>(context)->started = true;
  raise(SIGBUS);
  static_cast<Progress*>(context)->finished = true;
}
void raiseIllegalInstruction(void* context) {
  static_cast<Progress*>(context)->started = true;
  raise(SIGILL);
  static_cast<Progress*>(context)->finished = true;
}
void raiseArithmeticFault(void* context) {
  static_cast<Progress*>(context)->started = true;
  raise(SIGFPE);
  static_cast<Progress*>(context)->finished = true;
}
void throwException(void* context) {
  static_cast<Progress*>(context)->started = true;
  throw std::runtime_error("from a driver");
}
void returnNormally(void* context) {
  static_cast<Progress*>(context)->started = true;
  static_cast<Progress*>(context)->finished = true;
}

volatile sig_atomic_t previousHandlerCalls = 0;
void previousPlainHandler(int) { previousHandlerCalls = previousHandlerCalls + 1; }
void previousInfoHandler(int, siginfo_t*, void*) {
  previousHandlerCalls = previousHandlerCalls + 1;
}

// Installs the given handlers for the four fault signals and puts the
// originals back at the end of the test.
class InstalledHandlers {
 public:
  InstalledHandlers() {
    for (int i = 0; i < 4; ++i) sigaction(signals[i], nullptr, &originals_[i]);
  }
  ~InstalledHandlers() {
    for (int i = 0; i < 4; ++i) sigaction(signals[i], &originals_[i], nullptr);
  }
  static constexpr int signals[4] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

 private:
  struct sigaction originals_[4];
};

void install(int signalNumber, void (*plain)(int), void (*info)(int, siginfo_t*, void*)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  if (info != nullptr) {
    action.sa_sigaction = info;
    action.sa_flags = SA_SIGINFO;
  } else {
    action.sa_handler = plain;
  }
  sigaction(signalNumber, &action, nullptr);
}

// The handler currently installed, as one comparable value.
void* currentHandler(int signalNumber) {
  struct sigaction action;
  sigaction(signalNumber, nullptr, &action);
  if (action.sa_flags & SA_SIGINFO) return reinterpret_cast<void*>(action.sa_sigaction);
  return reinterpret_cast<void*>(action.sa_handler);
}

}  // namespace

TEST(FaultGuard, EndsOnlyTheGuardedCallAndTellsHow) {
  struct Case {
    const char* what;
    void (*fn)(void*);
    int outcome;
  } cases[] = {
      {"access to address 0", writeToNowhere, platform::guardAccessViolation},
      {"bus error", raiseBusError, platform::guardBusError},
      {"illegal instruction", raiseIllegalInstruction, platform::guardIllegalInstruction},
      {"arithmetic fault", raiseArithmeticFault, platform::guardArithmeticFault},
      {"C++ exception", throwException, platform::guardException},
  };
  InstalledHandlers keep;
  // Each kind twice: the first fault must leave its signal unblocked and
  // the guard usable again.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Progress progress;
      EXPECT_EQ(platform::runGuarded(c.fn, &progress), c.outcome);
      EXPECT_TRUE(progress.started);
      EXPECT_FALSE(progress.finished);
    }
  }
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  for (int signalNumber : InstalledHandlers::signals) {
    EXPECT_FALSE(sigismember(&blocked, signalNumber)) << "signal " << signalNumber;
  }

  Progress progress;
  EXPECT_EQ(platform::runGuarded(returnNormally, &progress), platform::guardCompleted);
  EXPECT_TRUE(progress.finished);
}

// The BOINC runtime installs its own fault handlers; they must be back after
// every guarded call, whether it faulted or not.
TEST(FaultGuard, PutsThePreviousHandlersBack) {
  InstalledHandlers keep;
  install(SIGSEGV, nullptr, previousInfoHandler);
  install(SIGBUS, previousPlainHandler, nullptr);
  install(SIGILL, SIG_IGN, nullptr);
  install(SIGFPE, SIG_DFL, nullptr);
  void* before[4];
  for (int i = 0; i < 4; ++i) before[i] = currentHandler(InstalledHandlers::signals[i]);

  for (void (*fn)(void*) : {writeToNowhere, raiseBusError, throwException, returnNormally}) {
    Progress progress;
    platform::runGuarded(fn, &progress);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(currentHandler(InstalledHandlers::signals[i]), before[i])
          << "signal " << InstalledHandlers::signals[i];
    }
  }
  EXPECT_EQ(previousHandlerCalls, 0) << "the guarded faults are the guard's alone";
}

// A fault signal of another thread during the guarded call is not the
// guarded call's: it reaches the handler installed before.
TEST(FaultGuard, LeavesFaultsOfOtherThreadsToThePreviousHandler) {
  InstalledHandlers keep;
  install(SIGFPE, previousPlainHandler, nullptr);
  previousHandlerCalls = 0;
  Progress progress;
  int outcome = platform::runGuarded(
      [](void* context) {
        std::thread other([] { raise(SIGFPE); });
        other.join();
        static_cast<Progress*>(context)->finished = true;
      },
      &progress);
  EXPECT_EQ(outcome, platform::guardCompleted);
  EXPECT_TRUE(progress.finished);
  EXPECT_EQ(previousHandlerCalls, 1);
}
