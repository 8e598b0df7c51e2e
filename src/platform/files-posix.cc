/*
 * Answers path queries and syncs streams through POSIX calls, handing errno back as the result.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

int pathInfo(const char* path, PathInfo* info) {
  struct stat status;
  // stat follows symbolic links, so a link reports its target's type and size.
  if (::stat(path, &status) != 0) return errno;
  info->isDirectory = S_ISDIR(status.st_mode);
  info->size = info->isDirectory ? 0 : static_cast<std::uint64_t>(status.st_size);
  return 0;
}

int syncFile(std::FILE* file) {
  while (::fsync(::fileno(file)) != 0) {
    if (errno != EINTR) return errno;  // EINTR: the BOINC runtime's timer signal
  }
  return 0;
}

}  // namespace platform
