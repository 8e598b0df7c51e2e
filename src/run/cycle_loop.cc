#include "run/cycle_loop.h"

#include <boinc_api.h>
#include <filesys.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/client_state.h"
#include "output/log.h"
#include "output/result_writer.h"
#include "platform/platform.h"
#include "run/cycle_stages.h"
#include "run/parameters.h"
#include "run/process_state.h"
#include "run/status_check.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"

namespace {

std::string fileKey(const std::string& result, int index) {
  return result + "_" + std::to_string(index);
}

std::string formatBytes(double bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", bytes);
  return text;
}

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
  stateLoaded = false;
  resultAppend("%s cycle%d\n", logPrefix(), state.CycleCounter);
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

void sweepOutputFiles() {
  CollectionState& state = collectionState;
  // completeFinishedResult may touch other maps, never resultMap's keys, but
  // walk a copy so nothing it does can disturb the walk.
  std::vector<std::string> results;
  for (const auto& entry : state.resultMap) results.push_back(entry.first);

  for (const std::string& result : results) {
    auto dir = state.dirMap.find(result);
    if (dir == state.dirMap.end()) continue;
    int known = state.nbFileResultMap[result];  // an absent count is stored as 0
    double sum = 0.0;
    int last = 0;
    for (int i = 0; i <= known; ++i) {
      std::string key = fileKey(result, i);
      std::string path = dir->second + "/" + key;
      double size = 0.0;
      if (file_size(path.c_str(), size) == 0) {
        sum += size;
        state.sizeFileResultMap[key] = size;
        last = i + 1;
      } else {
        auto seen = state.sizeFileResultMap.find(key);
        if (seen != state.sizeFileResultMap.end()) sum += seen->second;
      }
    }
    if (last >= 1) {
      pendingUploadMap[result] = formatBytes(sum);
      if (known < last) state.nbFileResultMap[result] = last;
      continue;
    }
    if (known < 1) continue;  // no output file seen yet
    stateLoaded = false;
    if (cycleStages.completeFinishedResult(result) != 0) continue;  // tried again next sweep
    state.dirMap.erase(result);
    for (int j = 0; j <= known; ++j) state.sizeFileResultMap.erase(fileKey(result, j));
    state.nbFileResultMap.erase(result);
  }
}

void pollFinishedResults() {
  CollectionState& state = collectionState;
  currentTime = platform::unixTime();
  while (currentTime - state.cycleStartTime < runParams.cycleLength - 1) {
    sweepOutputFiles();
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
