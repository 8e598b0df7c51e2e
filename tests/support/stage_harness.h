// Catches what the stages write: the result file in a scratch directory.
#ifndef VANTREL_TESTS_SUPPORT_STAGE_HARNESS_H
#define VANTREL_TESTS_SUPPORT_STAGE_HARNESS_H

#include <string>

#include "support/scratch_dir.h"

// The one way tests open the process-wide result file fresh and read it back:
// "out" in a scratch directory of its own, or the file at a given path (the
// fixtures that keep a whole scratch client folder). Closed on destruction.
class ResultCapture {
 public:
  ResultCapture();
  explicit ResultCapture(const std::string& path);
  ~ResultCapture();
  ResultCapture(const ResultCapture&) = delete;
  ResultCapture& operator=(const ResultCapture&) = delete;

  // Closes the current file and opens a new, empty one at path.
  void restart(const std::string& path);
  // Flushes the result file and returns everything written since the last call.
  std::string take();
  // Flushes the result file and returns everything written to it.
  std::string all();
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
  std::string path_;
  std::string::size_type taken_ = 0;
};

// Writes one file below root, creating its directories.
void writeTree(const std::string& root, const std::string& relativePath,
               const std::string& content);

#endif
