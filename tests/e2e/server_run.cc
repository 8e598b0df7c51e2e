#include "server_run.h"

#include "full_run.h"
#include "support/child_process.h"
#include "support/held_observer.h"

namespace {

std::string cycleMark(int cycle) { return " cycle" + std::to_string(cycle) + "\n"; }

// Ends a gated worker while Vantrel is held still, right after the cycle has
// written its line, so the run sees the ending between two cycles.
bool endWorkerAfterCycle(ServerSandbox& sandbox, const std::string& vantrel,
                         const WorkerSpec& worker, std::string& failure) {
  FinalTimes times;
  if (endTaskWhileHeld(sandbox.taskPid(vantrel), sandbox.dataDir(), sandbox.projectDir(),
                       worker.gate, resultOf(worker.name), nullptr, times, 90)) {
    return true;
  }
  failure = "worker " + worker.name + " was not uploaded";
  return false;
}

}  // namespace

void runServerScenario(ServerSandbox& sandbox, const ServerRunPlan& plan,
                       ServerRunOutcome& outcome) {
  std::string vantrel = resultOf(plan.vantrel);
  // The workers run first, then Vantrel joins them, as on a volunteer's host.
  if (!sandbox.addWorker(plan.first) || !sandbox.addWorker(plan.second) || !sandbox.start() ||
      !sandbox.waitForTasks({resultOf(plan.first.name), resultOf(plan.second.name)}, 90) ||
      !sandbox.addVantrel(plan.vantrel, plan.cycleLength, plan.cycleCount) ||
      !sandbox.waitForTasks({vantrel}, 90)) {
    outcome.failure = sandbox.failure();
    return;
  }
  double cycleTimeout = plan.cycleLength + 60.0;
  for (int cycle = 1; cycle <= plan.cycleCount; ++cycle) {
    if (!sandbox.waitForOutputText(vantrel, cycleMark(cycle), cycleTimeout)) {
      outcome.failure = "Vantrel did not reach cycle " + std::to_string(cycle) +
                        "; its result file so far:\n" + sandbox.liveOutput(vantrel);
      return;
    }
    if (cycle == plan.newJobAtCycle) {
      if (!sandbox.addWorker(plan.newJob)) {
        outcome.failure = sandbox.failure();
        return;
      }
      sandbox.updateProject();
    }
    if (cycle == plan.firstEndsAtCycle &&
        !endWorkerAfterCycle(sandbox, vantrel, plan.first, outcome.failure)) {
      return;
    }
    if (cycle == plan.secondEndsAtCycle &&
        !endWorkerAfterCycle(sandbox, vantrel, plan.second, outcome.failure)) {
      return;
    }
  }
  // The client reports a finished result at its next scheduler request;
  // an update makes that request now.
  if (!sandbox.waitForClientUpload(vantrel, plan.cycleLength * 2 + 60.0)) {
    outcome.failure = "Vantrel's output was not uploaded";
    return;
  }
  sandbox.updateProject();
  if (!sandbox.waitForServerUpload(vantrel, 90) || !sandbox.waitForAssimilation(vantrel, 90)) {
    outcome.failure = sandbox.failure();
    return;
  }
  outcome.resultText = sandbox.uploadedOutput(vantrel);
  outcome.result = sandbox.project().result(vantrel);
}
