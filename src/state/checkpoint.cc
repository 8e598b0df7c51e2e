#include "state/checkpoint.h"

#include <boinc_api.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/parameters.h"
#include "state/cache_text.h"
#include "state/collection_state.h"
#include "state/text_lines.h"

namespace {

const char kCheckpointTemporary[] = "temp";

std::string checkpointText(const CollectionState& state) {
  char text[96];
  std::snprintf(text, sizeof text, "%d\n%lld\n%lld\n", state.CycleCounter, state.cycleStartTime,
                state.runStartTime);
  return text;
}

// Writes content under temporary and renames it onto path. Returns 0, 1 when
// the scratch file cannot be written, or the error number of the rename. On
// failure path is untouched and the scratch file is gone.
int replaceFile(const char* temporary, const char* path, const std::string& content) {
  if (platform::writeFileSynced(temporary, content) != 0) {
    platform::removeFile(temporary);
    return 1;
  }
  int error = platform::renameFile(temporary, path);
  if (error != 0) platform::removeFile(temporary);
  return error;
}

}  // namespace

std::string cacheTemporaryPath(const std::string& cachePath) {
  return cachePath + "." + std::to_string(platform::processId()) + ".tmp";
}

int saveCheckpoint() {
  char checkpointPath[512];
  boinc_resolve_filename("checkpoint", checkpointPath, sizeof checkpointPath);
  int result = replaceFile(kCheckpointTemporary, checkpointPath, checkpointText(collectionState));
  if (result != 0) return result;

  std::string temporary = cacheTemporaryPath(runParams.cacheFilePath);
  return replaceFile(temporary.c_str(), runParams.cacheFilePath.c_str(),
                     cacheText(collectionState));
}

void loadCheckpoint(FILE* checkpoint) {
  std::vector<std::string> lines = readLines(checkpoint);
  long long values[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3 && i < lines.size(); ++i) {
    std::string field = lines[i].substr(0, lines[i].find('\t'));
    values[i] = decimalToInteger(field.c_str());
  }
  collectionState.CycleCounter = saturateToInt(values[0]);
  collectionState.cycleStartTime = values[1];
  collectionState.runStartTime = values[2];
}

void loadCache(FILE* cache) {
  for (const std::string& line : readLines(cache)) readCacheLine(line, &collectionState);
}
