#include "run/final_phase.h"

#include <boinc_api.h>

#include <cstdlib>
#include <cstring>

#include "output/log.h"
#include "output/numbers.h"
#include "output/result_writer.h"
#include "run/cycle_stages.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"

void closeRun() {
  CollectionState& state = collectionState();
  cycleStages().detectNewWork();

  for (const auto& app : state.dlAppMap)
    resultRecord<format::DlApp>(state.cycleStartTime, format::Collected{app.second});

  for (const auto& run : state.runMap) {
    // Truncated and bounded as the accounting of a finished result writes it.
    int weight = saturateToInt(run.second);
    auto resources = cycleValues().resourcesMap.find(run.first);
    if (resources != cycleValues().resourcesMap.end()) {
      resultRecord<format::RunFinal>(state.cycleStartTime, format::Collected{run.first}, weight,
                                     resources->second);
    } else {
      resultRecord<format::RunFinal>(state.cycleStartTime, format::Collected{run.first}, weight,
                                     format::Absent{});
    }
  }
  resultFlush();

  for (const std::string& task : cycleValues().activeTaskList) {
    resultRecord<format::ActiveTask>(format::Collected{task});
  }

  pruneFileMap();
  state.runMap.clear();
  // Nothing more can be done about a failure here than to say so.
  int code = saveCheckpoint();
  if (code != 0) logLine("%s checkpoint failed %s (final)\n", logPrefix(), std::strerror(code));
  resultFlush();
}

void runFinalPhase() {
  closeRun();
  boinc_finish(0);
  std::exit(0);  // not reached: boinc_finish ends the process
}
