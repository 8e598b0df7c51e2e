/*
 * Writes a string to a file and waits for it to reach storage, renames files and removes them.
 * Each function returns 0 or the errno of the step that failed. The write truncates its target in
 * place, so a failure midway leaves a partial file there.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace platform {

int writeFileSynced(const char* path, const std::string& content) {
  int descriptor;
  do {
    descriptor = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno;

  int error = 0;
  const char* next = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    // write() may take fewer bytes than asked: with 10 left and 4 taken, next moves on 4 and 6
    // remain.
    ssize_t written = ::write(descriptor, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;  // the BOINC runtime's timer signal
      error = errno;
      break;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  if (error == 0) {
    while (::fsync(descriptor) != 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
  }
  // A failed close can report a deferred write error (network file systems).
  if (::close(descriptor) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

int renameFile(const char* from, const char* to) {
  if (std::rename(from, to) != 0) return errno;
  return 0;
}

int removeFile(const char* path) {
  if (::unlink(path) != 0) return errno;
  return 0;
}

}  // namespace platform
