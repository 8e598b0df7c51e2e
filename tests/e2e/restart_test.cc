// The client stops in the middle of Vantrel's run and starts again: the task
// resumes from its checkpoint and ends normally.
#include <gtest/gtest.h>

#include <algorithm>

#include "full_run.h"
#include "result_records.h"

namespace {

TEST(Restart, TaskResumesItsCyclesAfterTheClientRestartsAndEndsNormally) {
  const int cycleLength = 3;
  const int cycleCount = 6;
  const int stopAfter = 3;
  Sandbox sandbox;
  sandbox.addVantrel("vantrel_wu", cycleLength, cycleCount);
  // Another task executes throughout, so that the run ends after its cycles.
  sandbox.addWorker(WorkerSpec{"busy_wu", workerAppName, 1, 10, 10, 1, "never"});
  ASSERT_TRUE(sandbox.start()) << sandbox.eventLog();
  std::string vantrel = resultOf("vantrel_wu");
  ASSERT_TRUE(sandbox.waitForOutputText(vantrel, " cycle" + std::to_string(stopAfter) + "\n", 60))
      << sandbox.eventLog();
  std::string firstEpisode = sandbox.liveOutput(vantrel);

  ASSERT_TRUE(sandbox.restart()) << sandbox.eventLog();
  ASSERT_TRUE(sandbox.waitForReport(vantrel, cycleLength * cycleCount + 90.0))
      << sandbox.eventLog();
  std::string text = sandbox.uploadedOutput(vantrel);
  SCOPED_TRACE(text);

  // The records of the first episode stay in front.
  EXPECT_EQ(text.compare(0, firstEpisode.size(), firstEpisode), 0);
  std::vector<std::string> lines = resultLines(text);
  std::vector<size_t> headers = headerStarts(text);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0], 0u);
  for (size_t start : headers) {
    ASSERT_LT(start + 2, lines.size());
    EXPECT_EQ(lines[start + 1], "Longueur_wu;" + std::to_string(cycleLength * cycleCount));
    EXPECT_EQ(lines[start + 2], "Credit_cycle;7.000000;" + std::to_string(cycleCount));
  }
  // The numbering goes on: the second episode starts with the cycle after the
  // last checkpointed one (the interrupted cycle again, under its number).
  std::vector<int> first = cycleNumbers(firstEpisode);
  std::vector<int> all = cycleNumbers(text);
  ASSERT_GE(first.size(), static_cast<size_t>(stopAfter));
  std::vector<int> second(all.begin() + static_cast<long>(first.size()), all.end());
  ASSERT_FALSE(second.empty());
  EXPECT_GE(second.front(), first.back());
  EXPECT_LE(second.front(), first.back() + 1);
  for (size_t i = 1; i < second.size(); ++i) EXPECT_EQ(second[i], second[i - 1] + 1);
  EXPECT_EQ(all.back(), cycleCount);
  // Each process describes the host once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "hostid;" + std::to_string(sandbox.hostId())),
            2);
  EXPECT_EQ(sandbox.server().report(vantrel).exitStatus, 0);
}

}  // namespace
