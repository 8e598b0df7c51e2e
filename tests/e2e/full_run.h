// The sandbox's main scenario, shared by the end-to-end test and the demo: a
// short real run of Vantrel beside two workers that finish during the run
// (each right after a cycle has started, so that its output leaves during the
// poll of that cycle) and one new task that arrives through the scheduler
// after a project update and is still running at the end.
#ifndef VANTREL_TESTS_E2E_FULL_RUN_H
#define VANTREL_TESTS_E2E_FULL_RUN_H

#include <map>
#include <string>
#include <vector>

#include "sandbox.h"

struct FullRunPlan {
  int cycleLength = 5;
  int cycleCount = 8;
  std::string vantrel = "vantrel_wu";  // work unit; result "vantrel_wu_0"
  WorkerSpec first{"half_wu", halfWorkerAppName, 1, 12000, 3000, 24, "release_half"};
  int firstEndsAtCycle = 3;
  WorkerSpec second{"full_wu", workerAppName, 1, 50000, 5000, 40, "release_full"};
  int secondEndsAtCycle = 5;
  OfferedJob newJob{"new_wu", "", workerAppName, 100, "1 1000 8 never_released", 60, 2000, 1000000};
  int newJobAtCycle = 1;
};

struct FullRunOutcome {
  std::string failure;     // empty when every step was reached
  std::string resultText;  // Vantrel's uploaded result file
  std::string processorModel;
  int processorCount = 0;
  std::map<std::string, ResultFacts> results;  // by result name
  std::vector<std::string> vantrelLibraries;   // BOINC libraries mapped by the task
  std::vector<std::string> vantrelSlotFiles;   // names of the files in its slot
};

// Runs the scenario on a fresh sandbox; outcome.failure tells the step that
// timed out (the client's event log has the details).
void runFullScenario(Sandbox& sandbox, const FullRunPlan& plan, FullRunOutcome& outcome);

// Ends a gated worker while Vantrel is held still. Between the moment a task
// leaves the client's active list and the moment its upload is done (several
// seconds) a cycle of Vantrel would account it as finished without its
// output; holding Vantrel (SIGSTOP) from the end of its cycle until the client
// shows the result uploaded (tests/support/held_observer.h) makes the run see
// the ending between two cycles, whatever the cycle length. False (with failure set) on a timeout.
bool endWorkerAtCycleEnd(Sandbox& sandbox, const std::string& vantrel, int cycle, int cycleCount,
                         const WorkerSpec& worker, std::string& failure);

// Holds Vantrel still from the end of a cycle until the client reports a
// worker's memory. The client measures a task's memory only every few seconds
// and reports 0 until then; on a busy machine a worker could otherwise end
// before any of Vantrel's samples saw its memory. False (with failure set) on
// a timeout.
bool holdUntilWorkerMemoryShows(Sandbox& sandbox, const std::string& vantrel, int cycle,
                                int cycleCount, const WorkerSpec& worker, std::string& failure);

// The result name of a work unit of the sandbox.
inline std::string resultOf(const std::string& workUnit) { return workUnit + "_0"; }

#endif
