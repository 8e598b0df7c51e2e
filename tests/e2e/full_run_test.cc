// Vantrel as a real task: a short run beside two workers that finish during
// the run and one new task that arrives; the uploaded result file is checked
// against what the sandbox knows of its host and jobs.
#include "full_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "expectations.h"
#include "result_records.h"

namespace {

long long fileSize(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<long long>(size);
}

// Vantrel's byte counts carry six decimals, so 12000 is expected as "12000.000000".
std::string bytes(long long count) { return std::to_string(count) + ".000000"; }

// Plays the whole scenario in SetUp and keeps the uploaded text, the plan and the live sandbox for
// the checks. The sandbox has to outlive the run because the checks still ask its server for
// reports and its host id.
class FullRun : public ::testing::Test {
 protected:
  void SetUp() override {
    runFullScenario(sandbox_, plan_, outcome_);
    // A fatal failure in SetUp skips the test body, so the checks below run only on a scenario
    // that reached its end.
    ASSERT_EQ(outcome_.failure, "") << sandbox_.eventLog();
    text_ = outcome_.resultText;
    // The project-side tool's tests load this real result file (tests/records).
    std::ofstream(VANTREL_TEST_BINARY_DIR "/e2e/full_run_result.txt", std::ios::binary) << text_;
    model_ = outcome_.processorModel;
    ASSERT_FALSE(model_.empty());
  }

  std::string descriptor(const std::string& app) const { return descriptorOf(model_, app); }

  // The records of a worker that finished during the run.
  void expectFinishedWorker(const WorkerSpec& worker) {
    SCOPED_TRACE(worker.name);
    std::string result = resultOf(worker.name);
    const ResultFacts& facts = outcome_.results[result];
    ReportedResult report = sandbox_.server().report(result);
    // The reported times are strings and go into the expected records unchanged, so the comparison
    // involves no rounding.
    ASSERT_FALSE(report.finalCpuTime.empty()) << "the client never reported " << result;
    std::string d = descriptor(worker.app);

    // The whole record after the time stamp is compared, and exactly one match is wanted: a task
    // seen in several cycles still gets a single delai record.
    EXPECT_EQ(linesEndingWith(text_, ";delai;" + std::string(sandboxProjectName) + ";" +
                                         appLabel(worker.app) + ";;" +
                                         std::to_string(facts.receivedTime) + ";" +
                                         std::to_string(facts.reportDeadline))
                  .size(),
              1u);
    EXPECT_EQ(
        linesEndingWith(text_, ";resources;" + result + ";" + d + ";" + resourcesOf(worker.app))
            .size(),
        1u);
    // The accounting of a finished result: one record each, in this order,
    // one after the other.
    std::vector<std::string> expected = {
        ";upload;" + d + ";" + bytes(worker.outputBytes) + ";" + report.finalCpuTime,
        ";download;" + std::string(sandboxProjectName) + ";" + appLabel(worker.app) + ";" +
            bytes(worker.inputBytes) + ";;" + report.finalCpuTime,
        ";conso|" + worker.name + ";" + d,
        ";check|" + worker.name + ";" + d,
        ";occupation;" + d,
        ";duree|" + worker.name + ";" + d + ";" + report.finalCpuTime + ";" +
            report.finalElapsedTime + ";",
        ";run;" + result + ";" + d};
    std::vector<std::string> lines = resultLines(text_);
    // The search text includes the application's descriptor, the output size and the CPU time,
    // which keeps it from stopping at the other worker's upload record.
    auto upload = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(expected[0]) != std::string::npos;
    });
    ASSERT_NE(upload, lines.end()) << expected[0] << "\n" << text_;
    ASSERT_LE(static_cast<size_t>(lines.end() - upload), lines.size());
    // At least seven lines must remain from the upload record on, since upload[0] to upload[6] are
    // read below without further checks.
    ASSERT_GE(static_cast<size_t>(lines.end() - upload), expected.size());
    // The seven records must share the time stamp of the first.
    std::string time = upload->substr(0, upload->find(';'));
    for (size_t i = 0; i < expected.size(); ++i) {
      const std::string& line = upload[static_cast<long>(i)];
      EXPECT_EQ(line.substr(0, line.find(';')), time) << line;
      // Records 0, 1 and 5 (upload, download, duree) are known in full and compared whole. The
      // others end in values measured during the run, so only their known beginning is compared.
      if (i < 2 || i == 5) {
        EXPECT_EQ(line.substr(line.find(';')), expected[i]);
      } else {
        EXPECT_EQ(line.compare(line.find(';'), expected[i].size(), expected[i]), 0)
            << line << "\nexpected to start with " << expected[i];
      }
    }
    // Series: one sample per sampling instant, the same instants for the
    // three series; the task's memory shows in them.
    size_t samples = sampleCount(upload[2]);
    EXPECT_GE(samples, 1u);
    EXPECT_EQ(sampleCount(upload[3]), samples);
    EXPECT_EQ(sampleCount(upload[4]), samples);
    std::vector<std::string> memory = splitFields(upload[2]);
    long long largest = 0;
    // Samples start at index 7: the time, the tag and the five descriptor fields take 0 to 6.
    for (size_t i = 7; i < memory.size(); ++i)
      largest = std::max(largest, std::atoll(memory[i].c_str()));
    // This is the same 1 MiB that holdUntilWorkerMemoryShows waited for before the worker was
    // allowed to end.
    EXPECT_GT(largest, 1024 * 1024) << upload[2];
    // run: weight (cycles seen executing), resources, closing ";".
    std::vector<std::string> run = splitFields(upload[6]);
    // Eleven fields: time, tag, result name, five descriptor fields, weight at 8, resources at 9,
    // and the empty field that the closing ";" leaves at 10.
    ASSERT_EQ(run.size(), 11u) << upload[6];
    EXPECT_GE(std::atoi(run[8].c_str()), 1);
    EXPECT_LE(std::atoi(run[8].c_str()), plan_.cycleCount);
    EXPECT_EQ(run[9], resourcesOf(worker.app));
    EXPECT_EQ(run[10], "");
  }

  FullRunPlan plan_;
  Sandbox sandbox_;
  FullRunOutcome outcome_;
  std::string text_;
  std::string model_;
};

// Checks the file roughly from top to bottom: headers, cycle lines, host and project records, the
// two finished workers, the new task, then the closing records. Many checks count matches instead
// of merely finding one, so a record written twice fails as well as one left out.
TEST_F(FullRun, ResultFileHoldsTheWholeRunAsTheSandboxKnowsIt) {
  std::vector<std::string> lines = resultLines(text_);
  ASSERT_GE(lines.size(), 3u) << text_;
  {
    SCOPED_TRACE("headers, once: a fresh task");
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d \(\d+\): method 3;\d+)")))
        << lines[0];
    // With the default plan this is 5 * 8 = 40 seconds.
    EXPECT_EQ(lines[1], "Longueur_wu;" + std::to_string(plan_.cycleLength * plan_.cycleCount));
    EXPECT_EQ(lines[2], "Credit_cycle;7.000000;" + std::to_string(plan_.cycleCount));
    // A task that had been restarted would show a second header further down.
    EXPECT_EQ(headerStarts(text_), std::vector<size_t>{0});
  }
  {
    SCOPED_TRACE("one cycle line per cycle, from 1");
    std::vector<int> expected;
    for (int i = 1; i <= plan_.cycleCount; ++i) expected.push_back(i);
    EXPECT_EQ(cycleNumbers(text_), expected);
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(\d\d:\d\d:\d\d \(\d+\): cycle1)")));
  }
  {
    SCOPED_TRACE("host records, once");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "hostid;" + std::to_string(sandbox_.hostId())),
              1);
    // The last field is compared with the number of processors online as this test process sees
    // it, which works because the client runs on the same machine.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "p_model;" + model_ + ";" + std::to_string(outcome_.processorCount) + ";" +
                             std::to_string(::sysconf(_SC_NPROCESSORS_ONLN))),
              1);
  }
  {
    SCOPED_TRACE("the project, once, with its host id");
    std::vector<std::string> active = recordsTagged(text_, "active_project");
    ASSERT_EQ(active.size(), 1u);
    std::vector<std::string> fields = splitFields(active[0]);
    ASSERT_EQ(fields.size(), 7u) << active[0];
    EXPECT_EQ(fields[2], sandboxProjectName);
    EXPECT_EQ(fields[3], model_);
    EXPECT_EQ(fields[4], std::to_string(outcome_.processorCount));
    EXPECT_EQ(fields[6], std::to_string(sandbox_.hostId()));
    auto at = std::find(lines.begin(), lines.end(), active[0]);
    // The project line is expected right after the active_project record, so there must be a line
    // after it before at[1] is read.
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(at[1], "projet;" + std::string(sandboxMasterUrl) + ";" + sandboxProjectName);
    // Counted by line start because these lines have no time stamp; recordsTagged looks at the
    // second field and would not find them.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("projet;", 0) == 0; }),
              1);
  }
  expectFinishedWorker(plan_.first);
  expectFinishedWorker(plan_.second);
  {
    SCOPED_TRACE("the new task: seen, counted once");
    std::string result = resultOf(plan_.newJob.workUnitName);
    const ResultFacts& facts = outcome_.results[result];
    // The scenario goes on even when it could not read the new task's facts, so they are checked
    // here before the expected record is built from them.
    ASSERT_GT(facts.receivedTime, 0);
    EXPECT_EQ(linesEndingWith(text_, ";delai;" + std::string(sandboxProjectName) + ";" +
                                         appLabel(workerAppName) + ";;" +
                                         std::to_string(facts.receivedTime) + ";" +
                                         std::to_string(facts.reportDeadline))
                  .size(),
              1u);
    EXPECT_EQ(linesEndingWith(text_, ";New_wu;" + std::string(sandboxProjectName) + ";" +
                                         appLabel(workerAppName) + ";1")
                  .size(),
              1u);
    // No other New_wu record may exist: the tasks present from the start must not be counted as
    // new.
    EXPECT_EQ(recordsTagged(text_, "New_wu").size(), 1u);
  }
  {
    SCOPED_TRACE("closing records");
    std::string last = lines.back();
    // Still running at the end: Vantrel itself and the new task.
    std::string vantrel = resultOf(plan_.vantrel);
    std::string newResult = resultOf(plan_.newJob.workUnitName);
    std::vector<std::string> finalRuns;
    for (const std::string& line : recordsTagged(text_, "run")) {
      // The run record of a finished worker closes with ";" and splits into 11 fields; that of a
      // task still running has no closing ";" and splits into 10. The last character is therefore
      // enough to tell them apart.
      if (line.back() != ';') finalRuns.push_back(line);
    }
    ASSERT_EQ(finalRuns.size(), 2u) << text_;
    std::vector<std::string> run = splitFields(finalRuns[0]);
    ASSERT_EQ(run.size(), 10u) << finalRuns[0];
    // Fields 2 to 7 are the result name and the five descriptor fields, joined again to compare
    // them in one go.
    EXPECT_EQ(run[2] + ";" + run[3] + ";" + run[4] + ";" + run[5] + ";" + run[6] + ";" + run[7],
              newResult + ";" + descriptor(workerAppName));
    EXPECT_EQ(run[9], "1 CPUs");
    run = splitFields(finalRuns[1]);
    ASSERT_EQ(run.size(), 10u) << finalRuns[1];
    // The order counts here: the new task's record comes first and Vantrel's own second.
    EXPECT_EQ(run[2], vantrel);
    EXPECT_GE(std::atoi(run[8].c_str()), 1);
    EXPECT_LE(std::atoi(run[8].c_str()), plan_.cycleCount);
    EXPECT_EQ(run[9], "0.01 CPUs");

    std::vector<std::string> activeTasks;
    for (const std::string& line : lines) {
      if (line.rfind("Activetask\t", 0) == 0) activeTasks.push_back(line);
    }
    // Both lists are sorted, so the order of the Activetask lines in the file does not matter.
    std::sort(activeTasks.begin(), activeTasks.end());
    std::vector<std::string> expected = {"Activetask\t" + descriptor(vantrelAppName) + ";0.01 CPUs",
                                         "Activetask\t" + descriptor(workerAppName) + ";1 CPUs"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(activeTasks, expected);
    EXPECT_EQ(last.rfind("Activetask\t", 0), 0u) << last;

    // Application downloads: the files of each app version.
    long long vantrelFiles = fileSize(bundleDir() + "/vantrel");
    // Vantrel's download is its executable plus the bundle's libraries. The worker and the half
    // worker run the same executable, so both are expected with the same size.
    for (const std::string& library : bundleLibraries()) vantrelFiles += fileSize(library);
    long long workerFiles = fileSize(SANDBOX_WORKER_EXE);
    for (const auto& [app, size] :
         std::vector<std::pair<std::string, long long>>{{vantrelAppName, vantrelFiles},
                                                        {workerAppName, workerFiles},
                                                        {halfWorkerAppName, workerFiles}}) {
      EXPECT_EQ(linesEndingWith(text_, ";Dl_app;" + std::string(sandboxProjectName) + ";" +
                                           appLabel(app) + ";" + bytes(size) + ";")
                    .size(),
                1u)
          << app;
    }
  }
  {
    SCOPED_TRACE("the task ended with boinc_finish(0)");
    EXPECT_EQ(sandbox_.server().report(resultOf(plan_.vantrel)).exitStatus, 0);
  }
}

// Checks that the running process has mapped the bundle's libraries from the sandbox's own data
// directory, and that the slot holds files of the same size. It looks at the live process, so it
// works right after the first cycle mark and does not wait for a report.
TEST(FullRunBundle, TaskLoadsTheBoincLibrariesOfTheBundle) {
  // A shorter run: only the start matters here.
  FullRunPlan plan;
  Sandbox sandbox;
  sandbox.addVantrel(plan.vantrel, 2, 2);
  // Nothing in this test releases the gate "never", so the worker is there as company for Vantrel
  // and does not end through its gate.
  sandbox.addWorker(WorkerSpec{"busy_wu", workerAppName, 1, 10, 10, 1, "never"});
  ASSERT_TRUE(sandbox.start()) << sandbox.eventLog();
  std::string vantrel = resultOf(plan.vantrel);
  ASSERT_TRUE(sandbox.waitForOutputText(vantrel, " cycle1\n", 30)) << sandbox.eventLog();
  int pid = sandbox.taskPid(vantrel);
  ASSERT_GT(pid, 0);
  std::vector<std::string> libraries = mappedLibraries(pid, "libboinc");
  ASSERT_EQ(libraries.size(), 2u);
  for (const std::string& library : libraries) {
    // The copies the sandbox installed from the bundle, not the system's.
    EXPECT_EQ(library.rfind(sandbox.dataDir() + "/", 0), 0u) << library;
  }
  // The client copied the bundle's libraries into the slot.
  std::string slot = sandbox.dataDir() + "/slots/" + std::to_string(sandbox.taskSlot(vantrel));
  for (const std::string& library : bundleLibraries()) {
    std::string name = std::filesystem::path(library).filename().string();
    // Sizes are compared, not contents; a file absent from the slot gives -1 and fails against the
    // real size.
    EXPECT_EQ(fileSize(slot + "/" + name), fileSize(library)) << name;
  }
}

}  // namespace
