// The client's full state, loaded on demand from client_state.xml or, when the
// file cannot be parsed, over GUI RPC; and the lookups made on it.
#ifndef VANTREL_CLIENT_CLIENT_STATE_H
#define VANTREL_CLIENT_CLIENT_STATE_H

#include <string>

extern bool stateLoaded;               // loaded for the current pass
extern std::string ClientStateSource;  // "file", "rpc", or empty before the first load
extern bool nonCpuIntensive;           // answer of the last lookupNonCpuIntensive

// Discards the parsed document and clears stateLoaded (start of every cycle).
void discardClientState();

// True when a source is available for this pass; loads unless stateLoaded.
bool loadClientState();

void lookupProjectName(const std::string& masterUrl, std::string& projectName);
void lookupNonCpuIntensive(const std::string& masterUrl);
void lookupHostId(const std::string& masterUrl, std::string& hostId);
void lookupAppName(const std::string& workUnitName, std::string& appName);
void lookupUserFriendlyName(const std::string& appName, std::string& userFriendlyName);
void lookupAppVersion(const std::string& appName, int versionNum, const std::string& resultName,
                      const std::string& projectName, std::string& platform);

#endif
