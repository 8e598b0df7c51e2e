// The client stops in the middle of Vantrel's run on BOINC's own server and
// starts again: the task resumes from its checkpoint, ends normally, and the
// server validates and loads the file with its two process starts.
#include <gtest/gtest.h>

#include "result_records.h"
#include "server_run.h"

namespace {

TEST(ServerRestart, TaskResumesAfterTheClientRestartsAndTheServerLoadsBothStarts) {
  const int cycleLength = 3;
  const int cycleCount = 6;
  const int stopAfter = 3;
  ServerSandbox sandbox;
  ASSERT_TRUE(sandbox.create()) << sandbox.failure();
  // Another task executes throughout, so that the run ends after its cycles.
  ASSERT_TRUE(sandbox.addWorker(WorkerSpec{"busy_wu", workerAppName, 1, 10, 10, 1, "never"}))
      << sandbox.failure();
  ASSERT_TRUE(sandbox.start()) << sandbox.diagnostics();
  ASSERT_TRUE(sandbox.waitForTasks({resultOf("busy_wu")}, 90)) << sandbox.diagnostics();
  std::string vantrel = resultOf("vantrel_wu");
  ASSERT_TRUE(sandbox.addVantrel("vantrel_wu", cycleLength, cycleCount)) << sandbox.failure();
  ASSERT_TRUE(sandbox.waitForTasks({vantrel}, 90)) << sandbox.diagnostics();
  ASSERT_TRUE(sandbox.waitForOutputText(vantrel, " cycle" + std::to_string(stopAfter) + "\n", 60))
      << sandbox.diagnostics();
  std::string firstEpisode = sandbox.liveOutput(vantrel);

  ASSERT_TRUE(sandbox.restartClient()) << sandbox.diagnostics();
  ASSERT_TRUE(sandbox.waitForClientUpload(vantrel, cycleLength * cycleCount + 90.0))
      << sandbox.diagnostics();
  ASSERT_EQ(sandbox.updateProject(), 0);
  ASSERT_TRUE(sandbox.waitForServerUpload(vantrel, 90)) << sandbox.diagnostics();
  ASSERT_TRUE(sandbox.waitForAssimilation(vantrel, 90)) << sandbox.project().log();
  std::string text = sandbox.uploadedOutput(vantrel);
  SCOPED_TRACE(text);

  EXPECT_EQ(sandbox.project().result(vantrel).validateState, 1);
  // The records of the first episode stay in front, and the numbering goes
  // on from the last checkpointed cycle.
  EXPECT_EQ(text.compare(0, firstEpisode.size(), firstEpisode), 0);
  ASSERT_EQ(headerStarts(text).size(), 2u);
  std::vector<int> first = cycleNumbers(firstEpisode);
  std::vector<int> all = cycleNumbers(text);
  ASSERT_GE(first.size(), static_cast<size_t>(stopAfter));
  ASSERT_GT(all.size(), first.size());
  EXPECT_GE(all[first.size()], first.back());
  EXPECT_LE(all[first.size()], first.back() + 1);
  EXPECT_EQ(all.back(), cycleCount);
  // The server's copy loads as one result with two process starts.
  std::string database = sandbox.project().recordsDatabase();
  EXPECT_EQ(sqliteQuery(database, "SELECT result_name, segment_count FROM result_file"),
            vantrel + "|2\n");
  EXPECT_EQ(sqliteQuery(database, "SELECT count(*) FROM method"), "2\n");
}

}  // namespace
