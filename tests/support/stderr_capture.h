// Captures what the process writes to standard error (file descriptor 2)
// while the object lives, readable at any moment, e.g. from a fake clock's
// onSleep to see what was logged before a sleep.
#ifndef VANTREL_TESTS_SUPPORT_STDERR_CAPTURE_H
#define VANTREL_TESTS_SUPPORT_STDERR_CAPTURE_H

#include <string>

#include "support/scratch_dir.h"

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();  // puts the original standard error back
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Everything written since the capture began.
  std::string text() const;

 private:
  ScratchDir dir_;  // removed after fd 2 is put back
  int savedFd_ = -1;
  std::string path_;
};

// A StderrCapture over a stretch of a test: from begin to end, which gives
// what was written and puts the original standard error back. Not nested.
void beginCaptureStderr();
std::string endCaptureStderr();

#endif
