// A project that gave the host no id: Vantrel writes only its cycle lines and
// still ends.
#include <gtest/gtest.h>

#include "full_run.h"
#include "result_records.h"

namespace {

TEST(HostIdZero, EveryCycleWritesOnlyItsCycleLineAndTheTaskEnds) {
  const int cycleCount = 3;
  Sandbox sandbox(0);
  sandbox.addVantrel("vantrel_wu", 2, cycleCount);
  sandbox.addWorker(WorkerSpec{"busy_wu", workerAppName, 1, 10, 10, 1, "never"});
  ASSERT_TRUE(sandbox.start()) << sandbox.eventLog();
  std::string vantrel = resultOf("vantrel_wu");
  ASSERT_TRUE(sandbox.waitForReport(vantrel, 90)) << sandbox.eventLog();
  std::string text = sandbox.uploadedOutput(vantrel);
  SCOPED_TRACE(text);

  EXPECT_EQ(cycleNumbers(text), (std::vector<int>{1, 2, 3}));
  std::vector<std::string> lines = resultLines(text);
  ASSERT_GE(lines.size(), 3u + cycleCount);
  EXPECT_EQ(headerStarts(text), std::vector<size_t>{0});
  // After the headers, the cycle lines follow one another; the final phase
  // may describe application downloads, nothing else.
  for (size_t i = 3; i < 3 + cycleCount; ++i) {
    EXPECT_NE(lines[i].find("): cycle" + std::to_string(i - 2)), std::string::npos) << lines[i];
  }
  for (size_t i = 3 + cycleCount; i < lines.size(); ++i) {
    std::vector<std::string> fields = splitFields(lines[i]);
    EXPECT_TRUE(fields.size() > 1 && fields[1] == "Dl_app") << lines[i];
  }
  EXPECT_EQ(sandbox.server().report(vantrel).exitStatus, 0);
}

}  // namespace
