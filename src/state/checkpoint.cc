/*
 * Saves the collection state as two files and reads them back. A save builds each text in memory
 * and hands it to replaceFile, the checkpoint first and the cache only once that succeeded.
 * Loading changes the process's one state directly, the checkpoint through three fixed lines and
 * the cache through readCacheLine.
 */
#include "state/checkpoint.h"

#include <cstdio>
#include <string>
#include <vector>

#include "output/numbers.h"
#include "platform/platform.h"
#include "state/cache_text.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "state/text_lines.h"

namespace {

// A fixed name relative to the working directory, unlike the cache's scratch file, which carries
// the process id.
const char kCheckpointTemporary[] = "temp";

std::string checkpointText(const CollectionState& state) {
  char text[96];
  // Fits at any value: at most 11 characters for the int, 20 for each long long, three line feeds
  // and the terminator make 55.
  std::snprintf(text, sizeof text, "%d\n%lld\n%lld\n", state.CycleCounter, state.cycleStartTime,
                state.runStartTime);
  return text;
}

// Writes content under temporary and renames it onto path. Returns 0, or the
// system error number of the write or the rename that failed. On failure path
// is untouched and the scratch file is gone.
int replaceFile(const char* temporary, const char* path, const std::string& content) {
  int error = platform::writeFileSynced(temporary, content);
  if (error != 0) {
    platform::removeFile(temporary);
    return error;
  }
  error = platform::renameFile(temporary, path);
  if (error != 0) platform::removeFile(temporary);
  return error;
}

// The process id in the name of a scratch file of the cache named base
// ("{base}.{pid}.tmp", as cacheTemporaryPath makes it); 0 for other names.
int scratchOwner(const std::string& name, const std::string& base) {
  const std::string suffix = ".tmp";
  // With base "cache", "cache.4711.tmp" has its digits from index 6 up to the suffix. The length
  // test demands at least one digit character and keeps name[base.size()] in range.
  std::string::size_type digitsStart = base.size() + 1;
  if (name.size() <= digitsStart + suffix.size() || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  std::string digits = name.substr(digitsStart, name.size() - suffix.size() - digitsStart);
  // Nine digits stay below INT_MAX, so stoi cannot throw.
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

}  // namespace

void removeStaleCacheTemporaries(const std::string& cachePath) {
  std::string::size_type slash = cachePath.rfind('/');
  std::string directory = slash == std::string::npos ? "." : cachePath.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? cachePath : cachePath.substr(slash + 1);
  std::vector<std::string> names;
  if (platform::listDirectory(directory.c_str(), &names) != 0) return;
  std::vector<std::string> stale;
  for (const std::string& name : names) {
    int owner = scratchOwner(name, base);
    // Owner 0 covers unrelated names and the cache file itself.
    if (owner == 0 || owner == platform::processId() || platform::processExists(owner)) continue;
    stale.push_back(name);
  }
  // Listing needs "." for a cache path without a slash, while removal uses the bare name.
  std::string prefix = slash == std::string::npos ? "" : directory;
  for (const std::string& file : stale) platform::removeFile((prefix + file).c_str());
}

std::string cacheTemporaryPath(const std::string& cachePath) {
  return cachePath + "." + std::to_string(platform::processId()) + ".tmp";
}

int saveCheckpoint() {
  char checkpointPath[512];
  platform::resolveFileName("checkpoint", checkpointPath, sizeof checkpointPath);
  int result = replaceFile(kCheckpointTemporary, checkpointPath, checkpointText(collectionState()));
  if (result != 0) return result;

  std::string temporary = cacheTemporaryPath(runParams().cacheFilePath);
  return replaceFile(temporary.c_str(), runParams().cacheFilePath.c_str(),
                     cacheText(collectionState()));
}

void loadCheckpoint(FILE* checkpoint) {
  std::vector<std::string> lines = readLines(checkpoint);
  // Members whose line is missing take these zeros.
  long long values[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3 && i < lines.size(); ++i) {
    std::string field = lines[i].substr(0, lines[i].find('\t'));
    values[i] = decimalToInteger(field.c_str());
  }
  // A double holds every int exactly, so a counter within range survives the conversion unchanged.
  collectionState().CycleCounter = saturateToInt(static_cast<double>(values[0]));
  collectionState().cycleStartTime = values[1];
  collectionState().runStartTime = values[2];
}

// Adds to what the state already holds, so it is meant to run once per start.
void loadCache(FILE* cache) {
  for (const std::string& line : readLines(cache)) readCacheLine(line, &collectionState());
}
