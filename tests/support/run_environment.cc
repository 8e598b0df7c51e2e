/*
 * Moves a test into a scratch directory with freshly reset process state, and on destruction
 * resets again and returns to the previous directory.
 */
#include "support/run_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "output/result_writer.h"
#include "state/process.h"
#include "support/process_reset.h"
#include "support/stage_harness.h"

namespace {
// A process in test mode: its cache is "cache" in the working directory.
void resetTestModeProcess() {
  resetProcessState();
  runParams().testMode = true;
  runParams().cacheFilePath = "cache";
}
}  // namespace

RunEnvironment::RunEnvironment() {
  std::error_code error;
  previousDirectory_ = std::filesystem::current_path(error).string();
  std::filesystem::current_path(dir_.path(), error);
  if (error) ADD_FAILURE() << "cannot enter " << dir_.path() << ": " << error.message();
  resetTestModeProcess();
  runParams().clientDataDir = dir_.path();
  result_ = std::make_unique<ResultCapture>(dir_.file("out"));
}

RunEnvironment::~RunEnvironment() {
  // Closed before the reset, so ResultCapture is destroyed under the state it was used with.
  result_.reset();
  resetTestModeProcess();
  std::error_code error;
  // Leaves the scratch directory before dir_ is destroyed; an empty path means the constructor
  // could not read the old one.
  if (!previousDirectory_.empty()) std::filesystem::current_path(previousDirectory_, error);
  if (error) ADD_FAILURE() << "cannot go back to " << previousDirectory_;
}

std::string RunEnvironment::resultText() { return result_->all(); }
