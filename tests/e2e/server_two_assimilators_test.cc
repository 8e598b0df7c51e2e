// Two assimilators of README.md's --mod lines share Vantrel's work units and
// load them into one PostgreSQL database (a private cluster of the project):
// every work unit is loaded once, by one of them.
#include <gtest/gtest.h>

#include "server_run.h"
#include "support/child_process.h"

namespace {

TEST(ServerTwoAssimilators, EveryWorkUnitIsLoadedOnceIntoPostgres) {
  ServerSandbox sandbox("two");
  ASSERT_TRUE(sandbox.create()) << sandbox.failure();
  // A worker runs throughout, so that each Vantrel task ends after its
  // cycles; the scheduler sends one Vantrel task (non-CPU-intensive) per
  // request.
  ASSERT_TRUE(sandbox.addWorker(WorkerSpec{"busy_wu", workerAppName, 1, 10, 10, 1, "never"}))
      << sandbox.failure();
  ASSERT_TRUE(sandbox.start()) << sandbox.diagnostics();
  ASSERT_TRUE(sandbox.waitForTasks({resultOf("busy_wu")}, 90)) << sandbox.diagnostics();
  const int units = 3;
  for (int i = 0; i < units; ++i) {
    ASSERT_TRUE(sandbox.addVantrel("vantrel_" + std::to_string(i), 1, 2)) << sandbox.failure();
  }
  // Reports go with the client's next request: an update every few seconds
  // asks for it.
  auto allAssimilated = [&] {
    for (int i = 0; i < units; ++i) {
      if (sandbox.project().result(resultOf("vantrel_" + std::to_string(i))).assimilateState != 2)
        return false;
    }
    return true;
  };
  bool done = false;
  for (int round = 0; round < 40 && !done; ++round) {
    done = waitFor(allAssimilated, 5);
    if (!done) sandbox.updateProject();
  }
  ASSERT_TRUE(done) << sandbox.diagnostics() << sandbox.project().log();
  std::string url = sandbox.project().recordsUrl();
  std::string loads = sandbox.project().psql(
      "SELECT result_name, count(*) FROM result_file GROUP BY result_name ORDER BY result_name");
  std::string expected;
  for (int i = 0; i < units; ++i) expected += "vantrel_" + std::to_string(i) + "_0|1\n";
  EXPECT_EQ(loads, expected) << url;
  EXPECT_EQ(sandbox.project().psql("SELECT count(*) FROM result_error"), "0\n");
  // Both daemons took their share: each takes the work units whose number
  // leaves its remainder.
  EXPECT_EQ(sandbox.project().psql("SELECT DISTINCT wu_id % 2 FROM result_file ORDER BY 1"),
            "0\n1\n");
}

}  // namespace
