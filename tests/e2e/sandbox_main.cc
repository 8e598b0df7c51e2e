// Runs the sandbox's main scenario once and prints what Vantrel reported:
// its uploaded result file, then a short summary.
//   vantrel_sandbox [CYCLE_LENGTH [CYCLE_COUNT]]
// Set VANTREL_KEEP_SCRATCH to keep the client's data directory, and
// VANTREL_SANDBOX_RESULT to a path to have the uploaded result file written
// there as well (scripts/demo makes its report from it).
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "full_run.h"
#include "result_records.h"

int main(int argc, char** argv) {
  FullRunPlan plan;
  if (argc > 1) plan.cycleLength = std::atoi(argv[1]);
  if (argc > 2) plan.cycleCount = std::atoi(argv[2]);
  Sandbox sandbox;
  std::printf("== sandbox: BOINC client on 127.0.0.1:%d, project stub on port %d\n", sandbox.port(),
              sandbox.server().port());
  std::printf("== Vantrel runs %d cycles of %d s beside two workers; one new task arrives\n",
              plan.cycleCount, plan.cycleLength);
  std::fflush(stdout);
  FullRunOutcome outcome;
  runFullScenario(sandbox, plan, outcome);
  std::printf("== data directory %s\n", sandbox.dataDir().c_str());
  if (!outcome.failure.empty()) {
    std::printf("== failed: %s\n== client event log:\n%s\n", outcome.failure.c_str(),
                sandbox.eventLog().c_str());
    std::printf("== Vantrel's result file so far:\n%s\n",
                sandbox.liveOutput(resultOf(plan.vantrel)).c_str());
    return 1;
  }
  std::printf("== Vantrel's result file, as uploaded to the project:\n%s",
              outcome.resultText.c_str());
  std::printf("== summary\n%s", summarize(outcome.resultText).c_str());
  if (const char* copy = std::getenv("VANTREL_SANDBOX_RESULT")) {
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << outcome.resultText;
    out.close();
    if (!out) {
      std::printf("== cannot write the result file to %s\n", copy);
      return 1;
    }
  }
  for (const std::string& library : outcome.vantrelLibraries) {
    std::printf("BOINC library loaded by the task: %s\n", library.c_str());
  }
  std::printf("copied into the task's slot:");
  for (const std::string& file : outcome.vantrelSlotFiles) {
    if (file.find(".so.") != std::string::npos) std::printf(" %s", file.c_str());
  }
  std::printf("\n");
  return 0;
}
