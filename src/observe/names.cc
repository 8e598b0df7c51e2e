#include "observe/names.h"

#include "client/client_state.h"
#include "state/collection_state.h"

namespace {

// The name under key in cache, else what the client's loaded state answers,
// which is then remembered; false when that answer is empty.
bool findCached(TextMap& cache, const std::string& key,
                void (*lookup)(const std::string&, std::string&), std::string& name) {
  TextMap::const_iterator cached = cache.find(key);
  if (cached != cache.end()) {
    name = cached->second;
    return true;
  }
  lookup(key, name);
  if (name.empty()) return false;
  cache[key] = name;
  return true;
}

}  // namespace

bool findProjectName(const std::string& masterUrl, std::string& projectName) {
  return findCached(collectionState().projectMap, masterUrl, lookupProjectName, projectName);
}

bool findUserFriendlyName(const std::string& appName, std::string& friendlyName) {
  return findCached(collectionState().appMap, appName, lookupUserFriendlyName, friendlyName);
}
