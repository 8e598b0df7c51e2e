// The main scenario on BOINC's own server, shared by the end-to-end test and
// the demo: Vantrel runs beside two workers that end during the run (each
// between two of its cycles), a new job made with create_work arrives after
// a project update, and Vantrel's result goes through the server: uploaded,
// reported, validated by the validator line of README.md and loaded by its
// assimilator line into the project's records database.
#ifndef VANTREL_TESTS_E2E_SERVER_RUN_H
#define VANTREL_TESTS_E2E_SERVER_RUN_H

#include <string>

#include "full_run.h"
#include "server_sandbox.h"

struct ServerRunPlan {
  int cycleLength = 5;
  int cycleCount = 8;
  std::string vantrel = "vantrel_wu";  // work unit; result "vantrel_wu_0"
  WorkerSpec first{"first_wu", workerAppName, 1, 12000, 3000, 24, "release_first"};
  int firstEndsAtCycle = 3;
  WorkerSpec second{"second_wu", workerAppName, 1, 50000, 5000, 40, "release_second"};
  int secondEndsAtCycle = 5;
  WorkerSpec newJob{"new_wu", workerAppName, 1, 1000, 2000, 8, "never_released"};
  int newJobAtCycle = 1;
};

struct ServerRunOutcome {
  std::string failure;     // empty when every step was reached
  std::string resultText;  // Vantrel's result file as the server received it
  ServerResult result;     // its state in the project's database at the end
};

// Makes nothing: sandbox must have been created. Runs the scenario and waits
// until Vantrel's work unit has been assimilated.
void runServerScenario(ServerSandbox& sandbox, const ServerRunPlan& plan,
                       ServerRunOutcome& outcome);

#endif
