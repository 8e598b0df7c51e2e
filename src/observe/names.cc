#include "observe/names.h"

#include "client/client_state.h"
#include "state/collection_state.h"

bool findProjectName(const std::string& masterUrl, std::string& projectName) {
  auto cached = collectionState.projectMap.find(masterUrl);
  if (cached != collectionState.projectMap.end()) {
    projectName = cached->second;
    return true;
  }
  lookupProjectName(masterUrl, projectName);
  if (projectName.empty()) return false;
  collectionState.projectMap[masterUrl] = projectName;
  return true;
}

bool findUserFriendlyName(const std::string& appName, std::string& friendlyName) {
  auto cached = collectionState.appMap.find(appName);
  if (cached != collectionState.appMap.end()) {
    friendlyName = cached->second;
    return true;
  }
  lookupUserFriendlyName(appName, friendlyName);
  if (friendlyName.empty()) return false;
  collectionState.appMap[appName] = friendlyName;
  return true;
}
