/*
 * Linear searches through the state that fetchState stores in clientLink().rpcState. The pointers
 * returned lead to entries the state owns, so they must not be kept once it is cleared.
 */
#include "client/rpc_state_lookups.h"

#include "client/client_link.h"

PROJECT* findRpcProject(const std::string& masterUrl) {
  for (PROJECT* project : clientLink().rpcState.projects) {
    if (masterUrl == project->master_url) return project;
  }
  return nullptr;
}

WORKUNIT* findRpcWorkUnit(const std::string& workUnitName) {
  for (WORKUNIT* workUnit : clientLink().rpcState.wus) {
    if (workUnitName == workUnit->name) return workUnit;
  }
  return nullptr;
}

APP* findRpcApp(const std::string& appName) {
  for (APP* app : clientLink().rpcState.apps) {
    if (appName == app->name) return app;
  }
  return nullptr;
}

APP_VERSION* findRpcAppVersion(const std::string& appName, int versionNum) {
  for (APP_VERSION* version : clientLink().rpcState.app_versions) {
    // Both must match, as one application may be listed in several versions.
    if (version->version_num == versionNum && appName == version->app_name) return version;
  }
  return nullptr;
}
