#include <signal.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

bool processExists(int pid) {
  if (pid <= 0) return false;
  // Signal 0 checks without sending; a process of another user answers EPERM.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace platform
