// Entries of rpcState, the state answered over GUI RPC. Each search walks its
// list in the order the client sent it and returns the first entry whose key
// equals the input byte for byte, or nullptr.
#ifndef VANTREL_CLIENT_RPC_STATE_LOOKUPS_H
#define VANTREL_CLIENT_RPC_STATE_LOOKUPS_H

#include <gui_rpc_client.h>

#include <string>

PROJECT* findRpcProject(const std::string& masterUrl);
WORKUNIT* findRpcWorkUnit(const std::string& workUnitName);
APP* findRpcApp(const std::string& appName);
APP_VERSION* findRpcAppVersion(const std::string& appName, int versionNum);

#endif
