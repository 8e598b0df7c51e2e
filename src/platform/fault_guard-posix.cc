#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <cstring>

#include "platform/fault_guard.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int faultSignalCount = sizeof faultSignals / sizeof faultSignals[0];

struct sigaction previousActions[faultSignalCount];
sigjmp_buf guardReturn;
pthread_t guardedThread;

int signalSlot(int signalNumber) {
  for (int i = 0; i < faultSignalCount; ++i) {
    if (faultSignals[i] == signalNumber) return i;
  }
  return 0;
}

int outcomeOf(int signalNumber) {
  switch (signalNumber) {
    case SIGSEGV:
      return guardAccessViolation;
    case SIGBUS:
      return guardBusError;
    case SIGILL:
      return guardIllegalInstruction;
    default:
      return guardArithmeticFault;
  }
}

// A fault of some other thread is none of the guard's business: hand it to
// whatever was installed before, as if the guard were not there.
void forwardToPrevious(int signalNumber, siginfo_t* info, void* machineContext) {
  const struct sigaction& previous = previousActions[signalSlot(signalNumber)];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signalNumber, info, machineContext);
    return;
  }
  if (previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler == SIG_DFL) {
    // The default action, for a fault that repeats on return as well as for
    // a signal sent once.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    return;
  }
  previous.sa_handler(signalNumber);
}

void onFault(int signalNumber, siginfo_t* info, void* machineContext) {
  if (!::pthread_equal(::pthread_self(), guardedThread)) {
    forwardToPrevious(signalNumber, info, machineContext);
    return;
  }
  siglongjmp(guardReturn, signalNumber);
}

}  // namespace

int runGuarded(void (*fn)(void* context), void* context) {
  guardedThread = ::pthread_self();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < faultSignalCount; ++i) {
    ::sigaction(faultSignals[i], &action, &previousActions[i]);
  }

  volatile int outcome = guardCompleted;
  // Saving the signal mask makes the jump unblock the signal being handled.
  int signalNumber = sigsetjmp(guardReturn, 1);
  if (signalNumber == 0) {
    outcome = callCatchingExceptions(fn, context);
  } else {
    outcome = outcomeOf(signalNumber);
  }

  for (int i = 0; i < faultSignalCount; ++i) {
    ::sigaction(faultSignals[i], &previousActions[i], nullptr);
  }
  return outcome;
}

}  // namespace platform
