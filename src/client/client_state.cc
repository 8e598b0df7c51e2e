#include "client/client_state.h"

#include <pugixml.hpp>

bool stateLoaded = false;
std::string ClientStateSource;
bool nonCpuIntensive = false;

namespace {
pugi::xml_document document;
}

pugi::xml_document& clientStateDocument() { return document; }

void discardClientState() {}
bool loadClientState() { return false; }
void lookupProjectName(const std::string&, std::string& projectName) { projectName.clear(); }
void lookupNonCpuIntensive(const std::string&) { nonCpuIntensive = false; }
void lookupHostId(const std::string&, std::string& hostId) { hostId.clear(); }
void lookupAppName(const std::string&, std::string& appName) { appName.clear(); }
void lookupUserFriendlyName(const std::string&, std::string& name) { name.clear(); }
void lookupAppVersion(const std::string&, int, const std::string&, const std::string&,
                      std::string& platform) {
  platform.clear();
}
