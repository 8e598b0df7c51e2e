#include "run/cycle_loop.h"

#include <boinc_api.h>

#include <cstdio>
#include <cstring>

#include "client/client_state.h"
#include "observe/output_files.h"
#include "output/log.h"
#include "output/result_writer.h"
#include "platform/platform.h"
#include "run/cycle_stages.h"
#include "run/status_check.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"

namespace {

void endCycle() {
  CollectionState& state = collectionState;
  resultFlush();
  boinc_fraction_done(static_cast<double>(state.CycleCounter) / (runParams.cycleCount + 1));
  currentTime = platform::unixTime();
  int code = saveCheckpoint();
  if (code != 0) {
    logLine("%s checkpoint failed %s\n", logPrefix(), std::strerror(code));
  } else {
    boinc_checkpoint_completed();
  }
}

// Runs one cycle up to its end (not the poll). Returns false when the host
// stage found host id 0 and the cycle ended early.
bool runCycle() {
  CollectionState& state = collectionState;
  state.cycleStartTime = platform::unixTime();
  discardClientState();
  ++state.CycleCounter;
  resultRecord<format::Cycle>(logPrefix(), state.CycleCounter);
  resultFlush();

  // The host stage keeps its own gate (it runs until the identity is known)
  // and, without a host id, restarts the cycle's clock: nothing can be
  // attributed, so the cycle ends here and the stage runs again next cycle.
  if (cycleStages.hostStage()) return false;
  resultFlush();
  cycleStages.correctionFactor();
  if (cycleStages.sampleActiveTasks()) cycleStages.accountFinishedWork();
  endCycle();
  return true;
}

}  // namespace

void pollFinishedResults() {
  CollectionState& state = collectionState;
  currentTime = platform::unixTime();
  while (currentTime - state.cycleStartTime < runParams.cycleLength - 1) {
    sweepOutputFiles(cycleStages.completeFinishedResult);
    currentTime = platform::unixTime();
    platform::sleepMillis(1000);
  }
}

void runCycleLoop() {
  CollectionState& state = collectionState;
  while (true) {
    currentTime = platform::unixTime();
    if (currentTime - state.cycleStartTime >= runParams.cycleLength) {
      if (!runCycle()) {
        if (state.CycleCounter < runParams.cycleCount) continue;
        return;
      }
      pollFinishedResults();
    } else {
      platform::sleepMillis((state.cycleStartTime + runParams.cycleLength - currentTime) * 1000);
    }

    if (state.CycleCounter < runParams.cycleCount) continue;
    endOfRunStatusCheck();
    if (state.CycleCounter < runParams.cycleCount) continue;
    return;
  }
}

bool runOneCycle() { return runCycle(); }
