// The client's full state, loaded on demand from client_state.xml or, when the
// file cannot be parsed, over GUI RPC; and the lookups made on it.
#ifndef VANTREL_CLIENT_CLIENT_STATE_H
#define VANTREL_CLIENT_CLIENT_STATE_H

#include <string>

#include "client/client_link.h"

// What a load falls back on when client_state.xml does not parse: the full
// state (get_state, which fills rpcState for the lookups), or only the list
// of all results, which is all the finished-work accounting needs.
enum class StateFallback { kFullState, kAllResults };

// Starts a pass that must see a fresh state: the next loadClientState reads
// the client again.
void beginClientStatePass();

// Discards the parsed document and begins a pass (start of every cycle).
void discardClientState();

// True when a source is available for this pass; loads unless stateLoaded.
// A failure is logged here: "Erreur reception state (prefix)" after the full
// state, "prefix Erreur reception state" after the list of all results.
[[nodiscard]] bool loadClientState(StateFallback fallback = StateFallback::kFullState);

// True when the last load parsed client_state.xml.
bool stateFromFile();

void lookupProjectName(const std::string& masterUrl, std::string& projectName);
void lookupNonCpuIntensive(const std::string& masterUrl);
void lookupHostId(const std::string& masterUrl, std::string& hostId);
void lookupAppName(const std::string& workUnitName, std::string& appName);
void lookupUserFriendlyName(const std::string& appName, std::string& userFriendlyName);
void lookupAppVersion(const std::string& appName, int versionNum, std::string& platform);

#endif
