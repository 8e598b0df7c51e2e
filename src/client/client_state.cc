#include "client/client_state.h"

#include <string>

#include "client/client_link.h"
#include "client/rpc_state_lookups.h"
#include "client/state_document.h"
#include "output/log.h"
#include "state/process.h"

void beginClientStatePass() { clientLink().stateLoaded = false; }

// A discarded document cannot serve lookups, so the pass must load again.
void discardClientState() {
  resetStateDocument();
  beginClientStatePass();
}

// The source is chosen once per load, so lookups between two loads never mix
// the file and the RPC answer.
bool stateFromFile() { return clientLink().clientStateSource == ClientStateSource::kFile; }

bool loadClientState(StateFallback fallback) {
  if (clientLink().stateLoaded) return true;

  // The client replaces the file by renaming, so for a moment it may be
  // missing, and a copy caught mid-write does not parse: both fall back to
  // the client's own answer over GUI RPC.
  std::string path = runParams().clientDataDir + "/client_state.xml";
  if (loadStateDocument(path)) {
    clientLink().stateLoaded = true;
    clientLink().clientStateSource = ClientStateSource::kFile;
    return true;
  }

  bool fullState = fallback == StateFallback::kFullState;
  if ((fullState ? fetchState() : fetchAllResults()) == 0) {
    clientLink().stateLoaded = true;
    clientLink().clientStateSource = ClientStateSource::kRpc;
    return true;
  }
  if (fullState) {
    logLine("Erreur reception state (%s)\n", logPrefix());
  } else {
    logLine("%s Erreur reception state\n", logPrefix());
  }
  return false;
}

void lookupProjectName(const std::string& masterUrl, std::string& projectName) {
  if (stateFromFile()) {
    projectName = selectProject(masterUrl).child_value("project_name");
    return;
  }
  PROJECT* project = findRpcProject(masterUrl);
  projectName = project != nullptr ? project->project_name : std::string();
}

void lookupNonCpuIntensive(const std::string& masterUrl) {
  if (stateFromFile()) {
    // The client writes the flag as an empty element, present only when set.
    clientLink().nonCpuIntensive =
        static_cast<bool>(selectProject(masterUrl).child("non_cpu_intensive"));
    return;
  }
  PROJECT* project = findRpcProject(masterUrl);
  clientLink().nonCpuIntensive = project != nullptr && project->non_cpu_intensive;
}

void lookupHostId(const std::string& masterUrl, std::string& hostId) {
  if (stateFromFile()) {
    hostId = selectProject(masterUrl).child_value("hostid");
    return;
  }
  PROJECT* project = findRpcProject(masterUrl);
  hostId = project != nullptr ? std::to_string(project->hostid) : std::string();
}

void lookupAppName(const std::string& workUnitName, std::string& appName) {
  if (stateFromFile()) {
    appName = selectWorkUnit(workUnitName).child_value("app_name");
    return;
  }
  WORKUNIT* workUnit = findRpcWorkUnit(workUnitName);
  appName = workUnit != nullptr ? workUnit->app_name : std::string();
}

void lookupUserFriendlyName(const std::string& appName, std::string& userFriendlyName) {
  if (stateFromFile()) {
    userFriendlyName = selectApp(appName).child_value("user_friendly_name");
    return;
  }
  APP* app = findRpcApp(appName);
  userFriendlyName = app != nullptr ? app->user_friendly_name : std::string();
}

void lookupAppVersion(const std::string& appName, int versionNum, std::string& platform) {
  if (stateFromFile()) {
    platform = selectAppVersion(appName, std::to_string(versionNum)).child_value("platform");
    return;
  }
  APP_VERSION* version = findRpcAppVersion(appName, versionNum);
  platform = version != nullptr ? version->platform : std::string();
}
