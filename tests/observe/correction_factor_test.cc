/*
 * Feeds loads and processor counts to computeCorrectionFactor() through process globals, then
 * checks the factor it leaves there and its stderr output.
 */
#include "observe/correction_factor.h"

#include <gtest/gtest.h>

#include <string>

#include "state/process.h"
#include "support/process_reset.h"
#include "support/stderr_capture.h"

namespace {

struct CorrectionCase {
  double cpuLoad;
  int hostCpus;
  double factor;
  std::string logged;  // empty: nothing logged
};

class CorrectionFactor : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(CorrectionFactor, FollowsTheTruncatedLoad) {
  const CorrectionCase& c = GetParam();
  resetProcessState();
  cpuLoadSum = c.cpuLoad;
  hostCpuCount = c.hostCpus;
  // No case expects 0.123, so a call that left the old factor in place would fail.
  correctionFactor = 0.123;
  beginCaptureStderr();
  computeCorrectionFactor();
  std::string log = endCaptureStderr();
  EXPECT_DOUBLE_EQ(correctionFactor, c.factor);
  if (c.logged.empty()) {
    EXPECT_EQ(log, "");
  } else {
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(log.back(), '\n');
  }
}

// A load of 12.5 is cut to 12, giving 8/12 = 0.666667, though the log shows it uncut; 8.99 becomes
// 8, which does not exceed 8 processors, so the factor stays 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectionFactor,
    ::testing::Values(CorrectionCase{0.0, 8, 1.0, ""}, CorrectionCase{7.9, 8, 1.0, ""},
                      CorrectionCase{8.99, 8, 1.0, ""},
                      CorrectionCase{12.5, 8, 8.0 / 12.0,
                                     " facteur correction: 0.666667 (8/12.500000)\n"},
                      CorrectionCase{30.0, 0, 1.0, ""}));

}  // namespace
