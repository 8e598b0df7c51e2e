// A clean process for tests of the task stages (resetProcessState), a scratch client data directory
// and a fresh result file in it, with helpers to craft the client's state file and replies.
#ifndef VANTREL_TESTS_SUPPORT_STAGE_FIXTURE_H
#define VANTREL_TESTS_SUPPORT_STAGE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/stage_harness.h"
#include "support/stderr_capture.h"

struct RESULT;

// One <result> of a crafted client_state.xml; an empty text leaves the
// element out, as the client does for an empty plan class.
struct StateFileResult {
  std::string name;
  std::string state;
  std::string finalCpuTime;
  std::string finalElapsedTime;
  std::string planClass;
};

// One <result> of a canned get_results reply.
struct RpcResult {
  std::string name;
  std::string wuName;
  std::string projectUrl = "http://127.0.0.1/sandbox/";
  double receivedTime = 0;
  int state = 2;
  bool readyToReport = false;
  double finalCpuTime = 0;
  double finalElapsedTime = 0;
  std::string planClass;
};

// The reply of the client's get_results with these results.
std::string resultsReply(const std::vector<RpcResult>& results);

class StageFixture : public ::testing::Test {
 protected:
  static constexpr long long kCycleStart = 1797380300;

  void SetUp() override;
  void TearDown() override;

  // Empties every state the stages touch and starts a new result file;
  // called by SetUp, and again by table-driven tests between cases.
  void resetAll();

  // The records written since the last resetAll (flushes the result file).
  std::string records();

  // Writes <data dir>/client_state.xml with these results.
  void writeClientState(const std::vector<StateFileResult>& results);
  // Writes <data dir>/client_state.xml with this body inside <client_state>.
  void writeClientStateBody(const std::string& body);

  // Adds a result with this name to the client's active list.
  RESULT& addActive(const std::string& name);

  static int countOf(const std::string& text, const std::string& piece);

  ScratchDir dir;
  int resultFileNumber = 0;
  std::unique_ptr<ResultCapture> result;  // a new file at every resetAll
};

#endif
