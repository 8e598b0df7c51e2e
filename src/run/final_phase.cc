#include "run/final_phase.h"

#include <boinc_api.h>

#include <cstdlib>

#include "output/numbers.h"
#include "output/result_writer.h"
#include "run/cycle_stages.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"

void closeRun() {
  CollectionState& state = collectionState;
  cycleStages.detectNewWork();

  for (const auto& app : state.dlAppMap)
    resultRecord<format::DlApp>(state.cycleStartTime, format::Collected{app.second});

  for (const auto& run : state.runMap) {
    // Truncated and bounded as the accounting of a finished result writes it.
    int weight = saturateToInt(run.second);
    auto resources = resourcesMap.find(run.first);
    if (resources != resourcesMap.end()) {
      resultRecord<format::RunFinal>(state.cycleStartTime, format::Collected{run.first}, weight,
                                     resources->second);
    } else {
      resultRecord<format::RunFinal>(state.cycleStartTime, format::Collected{run.first}, weight,
                                     format::Absent{});
    }
  }
  resultFlush();

  for (const std::string& task : activeTaskList) {
    resultRecord<format::ActiveTask>(format::Collected{task});
  }

  pruneFileMap();
  state.runMap.clear();
  saveCheckpoint();  // nothing more can be done about a failure here
  resultFlush();
}

void runFinalPhase() {
  closeRun();
  boinc_finish(0);
  std::exit(0);  // not reached: boinc_finish ends the process
}
