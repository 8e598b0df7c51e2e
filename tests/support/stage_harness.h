// Catches what the stages write: the result file in a scratch directory.
#ifndef VANTREL_TESTS_SUPPORT_STAGE_HARNESS_H
#define VANTREL_TESTS_SUPPORT_STAGE_HARNESS_H

#include <string>

#include "support/scratch_dir.h"

// Opens the process-wide result file fresh in its own scratch directory.
class ResultCapture {
 public:
  ResultCapture();
  ~ResultCapture();
  ResultCapture(const ResultCapture&) = delete;
  ResultCapture& operator=(const ResultCapture&) = delete;

  // Flushes the result file and returns everything written since the last call.
  std::string take();
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
  std::string::size_type taken_ = 0;
};

// Writes one file below root, creating its directories.
void writeTree(const std::string& root, const std::string& relativePath,
               const std::string& content);

#endif
