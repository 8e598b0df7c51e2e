// Two Vantrel tasks of the project one after the other on the same host: the
// second inherits what the first collected through the project's cache and
// accounts a result that the first saw and that finished during the second.
#include <gtest/gtest.h>

#include "expectations.h"
#include "full_run.h"
#include "result_records.h"

namespace {

TEST(CacheInheritance, SecondTaskAccountsAResultSeenByTheFirst) {
  const int firstCycles = 3;
  const int secondCycles = 4;
  Sandbox sandbox;
  sandbox.addVantrel("first_vantrel", 3, firstCycles);
  // The second task waits (suspended) until the first has ended.
  sandbox.addVantrel("second_vantrel", 3, secondCycles, true);
  WorkerSpec worker{"long_wu", workerAppName, 1, 7000, 900, 16, "release_long"};
  sandbox.addWorker(worker);
  // Another task executes throughout, so that the second task ends after its
  // cycles once the worker has gone.
  sandbox.addWorker(WorkerSpec{"busy_wu", halfWorkerAppName, 1, 10, 10, 1, "never"});
  sandbox.server().holdAck(resultOf(worker.name));
  ASSERT_TRUE(sandbox.start()) << sandbox.eventLog();
  std::string first = resultOf("first_vantrel");
  std::string second = resultOf("second_vantrel");
  ASSERT_TRUE(sandbox.waitForReport(first, 60)) << sandbox.eventLog();
  ASSERT_EQ(sandbox.resumeResult(second), 0);
  ASSERT_TRUE(sandbox.waitForOutputText(second, " cycle1\n", 30)) << sandbox.eventLog();
  std::string failure;
  ASSERT_TRUE(endWorkerAtCycleEnd(sandbox, second, 1, secondCycles, worker, failure))
      << failure << "\n"
      << sandbox.eventLog();
  ASSERT_TRUE(sandbox.waitForReport(second, 60)) << sandbox.eventLog();

  std::string model;
  int processors = 0;
  ASSERT_TRUE(sandbox.hostFacts(model, processors));
  std::string d = descriptorOf(model, workerAppName);
  std::string firstText = sandbox.uploadedOutput(first);
  std::string secondText = sandbox.uploadedOutput(second);
  ReportedResult report = sandbox.server().report(resultOf(worker.name));
  ASSERT_FALSE(report.finalCpuTime.empty());

  {
    SCOPED_TRACE(firstText);
    // The first task identified the worker and saw it running, no more.
    EXPECT_EQ(
        linesEndingWith(firstText, ";resources;" + resultOf(worker.name) + ";" + d + ";1 CPUs")
            .size(),
        1u);
    EXPECT_EQ(recordsTagged(firstText, "delai").size(), 3u);  // itself and the two workers
    EXPECT_TRUE(recordsTagged(firstText, "upload").empty());
    EXPECT_TRUE(recordsTagged(firstText, "conso|").empty());
  }
  {
    SCOPED_TRACE(secondText);
    // Known from the cache: no new sighting of the worker, only its
    // resources again (they are not kept between processes).
    for (const std::string& line : recordsTagged(secondText, "delai")) {
      EXPECT_EQ(line.find(appLabel(workerAppName)), std::string::npos) << line;
    }
    EXPECT_EQ(
        linesEndingWith(secondText, ";upload;" + d + ";7000.000000;" + report.finalCpuTime).size(),
        1u);
    EXPECT_EQ(linesEndingWith(secondText, ";download;" + std::string(sandboxProjectName) + ";" +
                                              appLabel(workerAppName) + ";900.000000;;" +
                                              report.finalCpuTime)
                  .size(),
              1u);
    EXPECT_EQ(
        linesEndingWith(secondText, ";duree|" + worker.name + ";" + d + ";" + report.finalCpuTime +
                                        ";" + report.finalElapsedTime + ";")
            .size(),
        1u);
    // The first task itself, in the cache since its own cycles, is accounted
    // as a finished result.
    EXPECT_EQ(recordsTagged(secondText, "conso|first_vantrel").size(), 1u);
    // The series go on from the samples of the first task: more samples than
    // the second task's own cycles before the worker ended.
    std::vector<std::string> conso = recordsTagged(secondText, "conso|" + worker.name);
    ASSERT_EQ(conso.size(), 1u);
    EXPECT_GT(sampleCount(conso[0]), 2u) << conso[0];
    // Its run weight: the cycles of this task in which it executed (the
    // first task closed its own weights in its final phase).
    bool run = false;
    for (const std::string& line : recordsTagged(secondText, "run")) {
      if (line.find(";run;" + resultOf(worker.name) + ";") == std::string::npos) continue;
      run = true;
      std::vector<std::string> fields = splitFields(line);
      ASSERT_EQ(fields.size(), 11u) << line;
      EXPECT_GE(std::atoi(fields[8].c_str()), 1) << line;
      EXPECT_EQ(fields[9], "1 CPUs");
    }
    EXPECT_TRUE(run);
  }
}

}  // namespace
