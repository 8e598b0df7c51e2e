#include "platform/platform.h"

namespace platform {

// The BOINC runtime on Windows runs its 10 Hz timer on a thread of its own and
// sends the main thread no signal, so a receive is never cut short and there
// is nothing to block: both calls do nothing, and blocking always succeeds.

int blockTimerSignal(SignalMask* saved) {
  (void)saved;
  return 0;
}

void restoreSignalMask(const SignalMask& saved) { (void)saved; }

}  // namespace platform
