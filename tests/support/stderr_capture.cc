#include "support/stderr_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>  // dup and dup2; mingw-w64 has them too

#include <cstdio>
#include <filesystem>
#include <memory>

#include "support/scratch_dir.h"

// The capture file lives in a scratch directory of its own under the build
// tree. It is opened in binary mode: on Windows, file descriptor 2 takes the
// mode of the descriptor put in its place, and the text must come back as
// written.
StderrCapture::StderrCapture() {
  std::fflush(stderr);
  path_ = dir_.file("stderr");
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot create " << path_;
    path_.clear();
    return;
  }
  savedFd_ = ::dup(2);
  ::dup2(fileno(file), 2);
  std::fclose(file);
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  if (savedFd_ >= 0) {
    ::dup2(savedFd_, 2);
    ::close(savedFd_);
  }
}

std::string StderrCapture::text() const {
  std::fflush(stderr);
  return path_.empty() ? std::string() : readFile(path_);
}

namespace {

std::unique_ptr<StderrCapture> stretchCapture;

}  // namespace

void beginCaptureStderr() {
  if (stretchCapture != nullptr) ADD_FAILURE() << "standard error is captured already";
  stretchCapture = std::make_unique<StderrCapture>();
}

std::string endCaptureStderr() {
  if (stretchCapture == nullptr) {
    ADD_FAILURE() << "standard error is not being captured";
    return "";
  }
  std::string text = stretchCapture->text();
  stretchCapture.reset();
  return text;
}
