// A clean process-wide state for in-process tests of the stages: run
// parameters, collection state, transient values and client-state flags reset;
// the working directory moved into a scratch directory (where "temp" and, in
// test mode, "cache" live); the result file opened fresh as "out" there.
#ifndef VANTREL_TESTS_SUPPORT_RUN_ENVIRONMENT_H
#define VANTREL_TESTS_SUPPORT_RUN_ENVIRONMENT_H

#include <memory>
#include <string>

#include "support/scratch_dir.h"
#include "support/stage_harness.h"

class RunEnvironment {
 public:
  RunEnvironment();
  ~RunEnvironment();
  RunEnvironment(const RunEnvironment&) = delete;
  RunEnvironment& operator=(const RunEnvironment&) = delete;

  const ScratchDir& dir() const { return dir_; }
  // Flushes the result file and returns everything written to it so far.
  std::string resultText();

 private:
  ScratchDir dir_;
  std::string previousDirectory_;
  std::unique_ptr<ResultCapture> result_;  // opened once the process is reset
};

#endif
