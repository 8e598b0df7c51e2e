#include "run/final_phase.h"

#include <boinc_api.h>

#include <cstdlib>

#include "output/result_writer.h"

void runFinalPhase() {
  resultFlush();
  boinc_finish(0);
  std::exit(0);  // boinc_finish does not return; this keeps the contract visible
}
