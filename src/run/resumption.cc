#include "run/resumption.h"

#include "platform/platform.h"
#include "run/parameters.h"
#include "run/status_check.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"

void restoreCheckpoint(FILE* checkpoint) { loadCheckpoint(checkpoint); }

void restoreCache() {
  CollectionState& state = collectionState();
  removeStaleCacheTemporaries(runParams().cacheFilePath);
  // Binary: a text-mode read on Windows would drop a carriage return before a
  // line feed and end the file at a byte 0x1a, both of which names may hold.
  FILE* cache = platform::openFile(runParams().cacheFilePath.c_str(), "rb");
  if (cache != nullptr) {
    loadCache(cache);
    platform::closeFile(cache);
  }
  state.runStartTime = platform::unixTime();
  if (state.lastNewWu == 0) state.lastNewWu = state.runStartTime;
}

bool settle() {
  CollectionState& state = collectionState();
  if (state.CycleCounter == 0) {
    // A new task: what belongs to one task starts empty, the series carry over.
    state.activeProjects.clear();
    state.dlAppMap.clear();
    state.projectMap.clear();
    state.appMap.clear();
    state.platformMap.clear();
    state.newWuMap.clear();
  }
  if (state.CycleCounter >= runParams().cycleCount) startupStatusCheck();
  cycleValues().currentTime = platform::unixTime();
  return state.CycleCounter >= runParams().cycleCount;
}
