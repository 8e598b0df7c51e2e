#include "observe/output_files.h"

#include <vector>

#include "client/client_state.h"
#include "output/numbers.h"
#include "platform/platform.h"
#include "state/collection_state.h"
#include "state/process.h"

namespace {

std::string fileKey(const std::string& result, int index) {
  return result + "_" + std::to_string(index);
}

}  // namespace

void sweepOutputFiles(int (*complete)(std::string resultName)) {
  CollectionState& state = collectionState();
  // complete may touch other maps, never resultMap's keys, but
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
      if (platform::fileSize(path.c_str(), &size) == 0) {
        sum += size;
        state.sizeFileResultMap[key] = size;
        last = i + 1;
      } else {
        auto seen = state.sizeFileResultMap.find(key);
        if (seen != state.sizeFileResultMap.end()) sum += seen->second;
      }
    }
    if (last >= 1) {
      cycleValues().pendingUploadMap[result] = decimalText(sum);
      if (known < last) state.nbFileResultMap[result] = last;
      continue;
    }
    if (known < 1) continue;  // no output file seen yet
    beginClientStatePass();
    if (complete(result) != 0) continue;  // tried again next sweep
    state.dirMap.erase(result);
    for (int j = 0; j <= known; ++j) state.sizeFileResultMap.erase(fileKey(result, j));
    state.nbFileResultMap.erase(result);
  }
}
