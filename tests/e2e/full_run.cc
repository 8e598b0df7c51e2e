/*
 * Plays the scenario on a sandbox, driven by the cycle marks that Vantrel writes to its live
 * output file. Jobs are registered and acknowledgements held before the client starts; after that,
 * each pass of the loop waits for one cycle mark and then does what the plan sets for that cycle.
 * The two helpers wait for the end of the same cycle before they hold Vantrel. The first step that
 * fails puts its reason in outcome.failure and ends the run, leaving resultText empty.
 */
#include "full_run.h"

#include <signal.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/held_observer.h"

namespace {

// The closing newline keeps cycle 1 from matching " cycle12".
std::string cycleMark(int cycle) { return " cycle" + std::to_string(cycle) + "\n"; }

// The fraction done is set at the end of each cycle: cycle / (count + 1).
bool waitForCycleEnd(Sandbox& sandbox, const std::string& vantrel, int cycle, int cycleCount,
                     std::string& failure) {
  // The threshold lies half a step below the expected value, so rounding cannot hide the end of a
  // cycle. For cycle 3 of 8 it is 2.5 / 9 = 0.278, between 0.222 after cycle 2 and 0.333 after
  // cycle 3.
  double ended = (cycle - 0.5) / (cycleCount + 1);
  if (waitFor([&] { return sandbox.fractionDone(vantrel) >= ended; }, 30)) return true;
  failure = "Vantrel did not end cycle " + std::to_string(cycle);
  return false;
}

}  // namespace

bool holdUntilWorkerMemoryShows(Sandbox& sandbox, const std::string& vantrel, int cycle,
                                int cycleCount, const WorkerSpec& worker, std::string& failure) {
  if (!waitForCycleEnd(sandbox, vantrel, cycle, cycleCount, failure)) return false;
  int pid = sandbox.taskPid(vantrel);
  // A pid of 0 means no active task, and kill(0, ...) would stop the test's own process group.
  if (pid > 0) ::kill(pid, SIGSTOP);
  std::string result = resultOf(worker.name);
  bool shown = waitFor([&] { return sandbox.smoothedWorkingSet(result) > 1024 * 1024; }, 60);
  // SIGCONT goes out before the result is looked at, so Vantrel runs on after a timeout too.
  if (pid > 0) ::kill(pid, SIGCONT);
  if (!shown) failure = "the client never reported the memory of " + worker.name;
  return shown;
}

bool endWorkerAtCycleEnd(Sandbox& sandbox, const std::string& vantrel, int cycle, int cycleCount,
                         const WorkerSpec& worker, std::string& failure) {
  if (!waitForCycleEnd(sandbox, vantrel, cycle, cycleCount, failure)) return false;
  FinalTimes times;
  bool uploaded =
      endTaskWhileHeld(sandbox.taskPid(vantrel), sandbox.dataDir(), sandbox.projectDir(),
                       worker.gate, resultOf(worker.name), nullptr, times, 60);
  if (!uploaded) failure = "worker " + worker.name + " was not uploaded";
  return uploaded;
}

void runFullScenario(Sandbox& sandbox, const FullRunPlan& plan, FullRunOutcome& outcome) {
  std::string vantrel = resultOf(plan.vantrel);
  sandbox.addVantrel(plan.vantrel, plan.cycleLength, plan.cycleCount);
  sandbox.addWorker(plan.first);
  sandbox.addWorker(plan.second);
  // Finished workers stay ready to report while Vantrel runs, so a cycle that
  // finds them gone from the active tasks still reads their final state.
  sandbox.server().holdAck(resultOf(plan.first.name));
  sandbox.server().holdAck(resultOf(plan.second.name));
  if (!sandbox.start()) {
    outcome.failure = "the client did not start";
    return;
  }
  sandbox.hostFacts(outcome.processorModel, outcome.processorCount);
  for (const std::string& name : {vantrel, resultOf(plan.first.name), resultOf(plan.second.name)}) {
    sandbox.resultFacts(name, outcome.results[name]);
  }
  double cycleTimeout = plan.cycleLength + 30.0;
  for (int cycle = 1; cycle <= plan.cycleCount; ++cycle) {
    if (!sandbox.waitForOutputText(vantrel, cycleMark(cycle), cycleTimeout)) {
      outcome.failure = "Vantrel did not reach cycle " + std::to_string(cycle) +
                        "; its result file so far:\n" + sandbox.liveOutput(vantrel) +
                        "\nits stderr.txt:\n" + sandbox.taskStderr(vantrel);
      return;
    }
    if (cycle == 1) {
      outcome.vantrelLibraries = mappedLibraries(sandbox.taskPid(vantrel), "libboinc");
      // With the error code, a slot that cannot be opened gives an empty list instead of an
      // exception.
      std::error_code error;
      std::string slot = sandbox.dataDir() + "/slots/" + std::to_string(sandbox.taskSlot(vantrel));
      for (const auto& entry : std::filesystem::directory_iterator(slot, error)) {
        outcome.vantrelSlotFiles.push_back(entry.path().filename().string());
      }
    }
    if (cycle == plan.newJobAtCycle) {
      // The job must be on offer before the update makes the client ask the scheduler.
      sandbox.server().offerJob(plan.newJob);
      sandbox.updateProject();
    }
    // The memory wait comes one cycle before the ending: with the default plan in cycles 2 and 4,
    // for endings in 3 and 5. An ending planned for cycle 1 would get no memory wait.
    if (cycle + 1 == plan.firstEndsAtCycle &&
        !holdUntilWorkerMemoryShows(sandbox, vantrel, cycle, plan.cycleCount, plan.first,
                                    outcome.failure)) {
      return;
    }
    if (cycle + 1 == plan.secondEndsAtCycle &&
        !holdUntilWorkerMemoryShows(sandbox, vantrel, cycle, plan.cycleCount, plan.second,
                                    outcome.failure)) {
      return;
    }
    if (cycle == plan.firstEndsAtCycle &&
        !endWorkerAtCycleEnd(sandbox, vantrel, cycle, plan.cycleCount, plan.first,
                             outcome.failure)) {
      return;
    }
    if (cycle == plan.secondEndsAtCycle &&
        !endWorkerAtCycleEnd(sandbox, vantrel, cycle, plan.cycleCount, plan.second,
                             outcome.failure)) {
      return;
    }
  }
  std::string newResult = resultOf(plan.newJob.workUnitName);
  // A timeout here does not set failure; the test notices it by a receivedTime that is not above
  // 0.
  waitFor([&] { return sandbox.resultFacts(newResult, outcome.results[newResult]); }, 30);
  if (!sandbox.waitForReport(vantrel, plan.cycleLength * 2 + 60.0)) {
    outcome.failure = "Vantrel's result was not uploaded and reported";
    return;
  }
  outcome.resultText = sandbox.uploadedOutput(vantrel);
}
