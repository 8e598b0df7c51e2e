#include <windows.h>

#include "platform/platform.h"

namespace platform {

bool processExists(int pid) {
  if (pid <= 0) return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A process of another user may refuse to be opened: it exists all the same.
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  // A handle keeps an ended process's id taken; only a running one counts.
  DWORD exitCode = 0;
  bool running = ::GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

}  // namespace platform
