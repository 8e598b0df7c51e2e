// What BOINC's own daemons do with Vantrel's results when something goes
// wrong on the server: a result file damaged before validation, and the
// records database out of reach while the assimilator loads.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>

#include "result_records.h"
#include "server_run.h"
#include "support/child_process.h"

namespace {

long long count(const std::string& database, const std::string& query) {
  return std::atoll(sqliteQuery(database, query).c_str());
}

// A short Vantrel run beside a worker that never ends: the project keeps a
// running task, so the client reports Vantrel's result only when told to
// (updateProject), after no more work is asked for.
void startShortRun(ServerSandbox& sandbox, const std::string& vantrel) {
  ASSERT_TRUE(sandbox.create()) << sandbox.failure();
  ASSERT_TRUE(sandbox.addWorker(WorkerSpec{"busy_wu", workerAppName, 1, 10, 10, 1, "never"}))
      << sandbox.failure();
  ASSERT_TRUE(sandbox.start()) << sandbox.diagnostics();
  ASSERT_TRUE(sandbox.waitForTasks({resultOf("busy_wu")}, 90)) << sandbox.diagnostics();
  ASSERT_TRUE(sandbox.addVantrel(vantrel, 2, 3)) << sandbox.failure();
  ASSERT_TRUE(sandbox.waitForTasks({resultOf(vantrel)}, 90)) << sandbox.diagnostics();
  ASSERT_EQ(sandbox.noMoreWork(), 0);
  ASSERT_TRUE(sandbox.waitForClientUpload(resultOf(vantrel), 90)) << sandbox.diagnostics();
}

TEST(ServerFaults, ResultDamagedBeforeValidationIsInvalidAndItsWorkUnitRecordedAsAnError) {
  ServerSandbox sandbox;
  std::string vantrel = resultOf("vantrel_wu");
  startShortRun(sandbox, "vantrel_wu");
  if (HasFatalFailure()) return;
  // Uploaded, not yet reported: nothing on the server has looked at it.
  std::string path = sandbox.project().uploadPath(vantrel);
  ASSERT_FALSE(path.empty()) << sandbox.diagnostics();
  ASSERT_EQ(sandbox.project().result(vantrel).validateState, 0);
  {
    std::ofstream file(path, std::ios::app | std::ios::binary);
    file << "10:00:00 (1): a line of no record type\n";
  }
  ASSERT_EQ(sandbox.updateProject(), 0);
  ServerResult state;
  ASSERT_TRUE(waitFor(
      [&] {
        state = sandbox.project().result(vantrel);
        return state.assimilateState == 2;
      },
      120))
      << sandbox.diagnostics() << sandbox.project().log();
  EXPECT_EQ(state.validateState, 2);  // invalid
  EXPECT_NE(state.errorMask, 0);
  std::string database = sandbox.project().recordsDatabase();
  EXPECT_EQ(count(database, "SELECT count(*) FROM result_file"), 0);
  EXPECT_EQ(sqliteQuery(database, "SELECT wu_name, error_mask, wu_id FROM result_error"),
            "vantrel_wu|" + std::to_string(state.errorMask) + "|" +
                std::to_string(state.workUnitId) + "\n");
}

TEST(ServerFaults, AssimilatorStopsWhileTheDatabaseIsUnreachableAndBinStartLoadsTheResultOnce) {
  ServerSandbox sandbox;
  std::string vantrel = resultOf("vantrel_wu");
  startShortRun(sandbox, "vantrel_wu");
  if (HasFatalFailure()) return;
  // The records database out of reach: its folder is gone.
  std::string config = sandbox.project().projectDir() + "/vantrel-records.conf";
  std::string reachable = readFile(config);
  writeFile(config, "database = gone/records.sqlite\n");
  int daemon = sandbox.project().daemonPid("script_assimilator");
  ASSERT_GT(daemon, 0) << sandbox.project().log();
  ASSERT_EQ(sandbox.updateProject(), 0);
  ASSERT_TRUE(waitFor([&] { return sandbox.project().result(vantrel).validateState == 1; }, 120))
      << sandbox.diagnostics() << sandbox.project().log();
  // The load fails as transient: the daemon ends, the work unit stays ready.
  ASSERT_TRUE(waitFor([&] { return ::kill(daemon, 0) != 0; }, 120)) << sandbox.project().log();
  EXPECT_NE(sandbox.project().result(vantrel).assimilateState, 2);
  // Kept on the server until assimilated.
  ASSERT_TRUE(sandbox.waitForServerUpload(vantrel, 30)) << sandbox.diagnostics();
  writeFile(config, reachable);
  // What cron does every few minutes.
  ASSERT_TRUE(sandbox.project().start()) << sandbox.project().log();
  ASSERT_TRUE(sandbox.waitForAssimilation(vantrel, 120)) << sandbox.project().log();
  std::string database = sandbox.project().recordsDatabase();
  EXPECT_EQ(sqliteQuery(database, "SELECT result_name FROM result_file"), vantrel + "\n");
  EXPECT_EQ(count(database, "SELECT count(*) FROM result_file"), 1);
  EXPECT_EQ(count(database, "SELECT line_count FROM result_file"),
            static_cast<long long>(resultLines(sandbox.uploadedOutput(vantrel)).size()));
}

}  // namespace
