#include "support/stderr_capture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/scratch_dir.h"

StderrCapture::StderrCapture() {
  std::fflush(stderr);
  char pattern[] = "/tmp/vantrel-stderr-XXXXXX";
  int fd = ::mkstemp(pattern);
  if (fd < 0) {
    ADD_FAILURE() << "mkstemp failed";
    return;
  }
  path_ = pattern;
  savedFd_ = ::dup(2);
  ::dup2(fd, 2);
  ::close(fd);
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  if (savedFd_ >= 0) {
    ::dup2(savedFd_, 2);
    ::close(savedFd_);
  }
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::string StderrCapture::text() const {
  std::fflush(stderr);
  return path_.empty() ? std::string() : readFile(path_);
}
