#include "state/collection_state.h"

#include "platform/platform.h"

void pruneFileMap() {
  // Only the path's attributes are read: the BOINC client may hold the file.
  std::vector<std::string> vanished;
  for (const auto& entry : collectionState().fileMap) {
    platform::PathInfo info;
    if (platform::pathInfo(entry.first.c_str(), &info) != 0) vanished.push_back(entry.first);
  }
  for (const std::string& path : vanished) collectionState().fileMap.erase(path);
}
