/*
 * Reports the process id, working directory and online processor count; sockets need no startup
 * here.
 */
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/platform.h"

namespace platform {

int socketStartup() { return 0; }

int processId() { return static_cast<int>(::getpid()); }

int currentDirectory(std::string* directory) {
  std::vector<char> buffer(4096);
  // A path over 4095 bytes fails with ERANGE, leaving *directory unchanged.
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return errno;
  directory->assign(buffer.data());
  return 0;
}

int logicalProcessorCount() {
  long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace platform
