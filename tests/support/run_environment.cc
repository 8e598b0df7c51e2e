#include "support/run_environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "output/result_writer.h"
#include "state/process.h"
#include "support/process_reset.h"
#include "support/stage_harness.h"

namespace {
// A process in test mode: its cache is "cache" in the working directory.
void resetTestModeProcess() {
  resetProcessState();
  runParams.testMode = true;
  runParams.cacheFilePath = "cache";
}
}  // namespace

RunEnvironment::RunEnvironment() {
  std::vector<char> cwd(4096);
  if (::getcwd(cwd.data(), cwd.size()) != nullptr) previousDirectory_ = cwd.data();
  if (::chdir(dir_.path().c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir_.path();
  resetTestModeProcess();
  runParams.clientDataDir = dir_.path();
  resultWriterClose(resultFile);
  if (resultWriterOpen(resultFile, "out", "wb") != 0)
    ADD_FAILURE() << "cannot open the result file";
}

RunEnvironment::~RunEnvironment() {
  resultWriterClose(resultFile);
  resetTestModeProcess();
  if (!previousDirectory_.empty() && ::chdir(previousDirectory_.c_str()) != 0) ADD_FAILURE();
}

std::string RunEnvironment::resultText() {
  resultFlush();
  return readFile(dir_.file("out"));
}
