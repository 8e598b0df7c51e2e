// winsock2.h brings windows.h in, after Winsock 2 (not before it, which would
// bring the old Winsock).
#include <winsock2.h>

#include <cstring>
#include <vector>

#include "platform/errors-win32.h"
#include "platform/platform.h"

namespace platform {

// Winsock 2.0 must be started before the GUI RPC client opens a socket (its
// requests fail with ERR_CONNECT otherwise). Started once and never cleaned
// up: the process ends with it.
int socketStartup() {
  WSADATA data;
  return ::WSAStartup(MAKEWORD(2, 0), &data);
}

int processId() { return static_cast<int>(::GetCurrentProcessId()); }

int currentDirectory(std::string* directory) {
  std::vector<char> buffer(4096);
  DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length == 0) return errnoFromWindowsError(::GetLastError());
  if (length >= buffer.size()) {
    // Too long for the buffer: length is the size needed, terminator included.
    buffer.resize(length);
    length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length >= buffer.size()) return errnoFromWindowsError(::GetLastError());
  }
  directory->assign(buffer.data(), length);
  for (char& c : *directory) {
    if (c == '\\') c = '/';
  }
  return 0;
}

int logicalProcessorCount() {
  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof info);
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace platform
