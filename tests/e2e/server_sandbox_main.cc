// Runs the main scenario once on BOINC's own server and prints what came of
// it: Vantrel's result file as the server received it in its upload folder,
// the validator's and the assimilator's verdicts, and what the records
// database holds.
//   vantrel_server_sandbox [CYCLE_LENGTH [CYCLE_COUNT]]
// VANTREL_SANDBOX_RESULT and VANTREL_SANDBOX_RECORDS name paths to which the
// result file and the project's records database are copied (scripts/demo
// writes its report from the database). VANTREL_KEEP_SCRATCH keeps the
// project and the client's data directory.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "result_records.h"
#include "server_run.h"

namespace {

const char* validateText(int state) {
  switch (state) {
    case 1:
      return "valid";
    case 2:
      return "invalid";
    default:
      return "not validated";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  ServerRunPlan plan;
  if (argc > 1) plan.cycleLength = std::atoi(argv[1]);
  if (argc > 2) plan.cycleCount = std::atoi(argv[2]);
  ServerSandbox sandbox;
  std::printf(
      "== making a BOINC project with BOINC's own server (MariaDB, Apache, make_project)\n");
  std::fflush(stdout);
  if (!sandbox.create()) {
    std::printf("== failed: %s\n", sandbox.failure().c_str());
    return 1;
  }
  std::printf("== project %s (%s); BOINC client on 127.0.0.1:%d\n", sandbox.project().url().c_str(),
              sandbox.project().projectDir().c_str(), sandbox.port());
  std::printf("== Vantrel runs %d cycles of %d s beside two workers; one new job arrives\n",
              plan.cycleCount, plan.cycleLength);
  std::fflush(stdout);
  ServerRunOutcome outcome;
  runServerScenario(sandbox, plan, outcome);
  if (!outcome.failure.empty()) {
    std::printf("== failed: %s\n== client event log:\n%s\n== server logs:\n%s\n",
                outcome.failure.c_str(), sandbox.eventLog().c_str(),
                sandbox.project().log().c_str());
    return 1;
  }
  std::string database = sandbox.project().recordsDatabase();
  std::printf("== Vantrel's result file, as the server received it in upload/:\n%s",
              outcome.resultText.c_str());
  std::printf("== summary\n%s", summarize(outcome.resultText).c_str());
  std::printf("== validator (script_validator, vantrel-validator): %s\n",
              validateText(outcome.result.validateState));
  std::printf("== assimilator (script_assimilator, vantrel-assimilator): %s; %s holds\n%s",
              outcome.result.assimilateState == 2 ? "assimilated" : "not assimilated",
              database.c_str(),
              sqliteQuery(database,
                          "SELECT 'result ' || result_name || ': ' || line_count || ' lines' "
                          "FROM result_file")
                  .c_str());
  bool copied = true;
  if (const char* copy = std::getenv("VANTREL_SANDBOX_RESULT")) {
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << outcome.resultText;
    out.close();
    copied = copied && static_cast<bool>(out);
  }
  if (const char* copy = std::getenv("VANTREL_SANDBOX_RECORDS")) {
    std::error_code error;
    std::filesystem::copy_file(database, copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    copied = copied && !error;
  }
  if (!copied) {
    std::printf("== cannot copy the result file or the database\n");
    return 1;
  }
  return outcome.result.validateState == 1 && outcome.result.assimilateState == 2 ? 0 : 1;
}
