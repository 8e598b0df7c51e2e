/*
 * Reads a regular file of at most maxBytes into a string and sorts failures into statuses. Type
 * and size are taken from the open descriptor, so they describe the very file being read. The text
 * is empty on any status but kRead, and error is set only for kMissing and kUnavailable.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace platform {

WholeFileStatus readRegularFile(const char* path, std::size_t maxBytes, std::string* text,
                                std::string* error) {
  text->clear();
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang before the type check below.
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int openErrno = errno;
    *error = std::strerror(openErrno);
    return openErrno == ENOENT || openErrno == ENOTDIR ? WholeFileStatus::kMissing
                                                       : WholeFileStatus::kUnavailable;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    *error = std::strerror(errno);
    ::close(fd);
    return WholeFileStatus::kUnavailable;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return S_ISDIR(info.st_mode) ? WholeFileStatus::kFolder : WholeFileStatus::kNotRegular;
  }
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    ::close(fd);
    return WholeFileStatus::kTooLarge;
  }
  text->reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = std::strerror(errno);
      ::close(fd);
      text->clear();
      return WholeFileStatus::kUnavailable;
    }
    if (got == 0) break;
    // The file can grow after fstat, so the limit is checked again before each append.
    if (text->size() + static_cast<std::size_t>(got) > maxBytes) {
      ::close(fd);
      text->clear();
      return WholeFileStatus::kTooLarge;
    }
    text->append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return WholeFileStatus::kRead;
}

}  // namespace platform
