/*
 * Blocks SIGALRM for the calling thread and later puts its earlier mask back. The mask travels as
 * raw bytes in SignalMask, so restoreSignalMask needs one that blockTimerSignal has filled.
 */
#include <pthread.h>
#include <signal.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

static_assert(sizeof(sigset_t) <= sizeof(SignalMask::storage), "SignalMask too small");

int blockTimerSignal(SignalMask* saved) {
  sigset_t timer;
  sigemptyset(&timer);
  sigaddset(&timer, SIGALRM);
  sigset_t previous;
  int error = ::pthread_sigmask(SIG_BLOCK, &timer, &previous);
  if (error != 0) {
    // A null set changes nothing and only queries the current mask.
    sigemptyset(&previous);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &previous);
  }
  std::memcpy(saved->storage, &previous, sizeof(previous));
  return error;
}

void restoreSignalMask(const SignalMask& saved) {
  sigset_t previous;
  std::memcpy(&previous, saved.storage, sizeof(previous));
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform
