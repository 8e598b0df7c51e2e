// The names a result is known by, remembered across passes: a project's name
// by its master URL (projectMap) and an application's user-friendly name
// (appMap). Both are asked of the client only once found missing there.
#ifndef VANTREL_OBSERVE_NAMES_H
#define VANTREL_OBSERVE_NAMES_H

#include <string>

// The project name of a master URL, from projectMap or else the client's
// loaded state, and then remembered. False, with nothing remembered, when the
// client knows no name for it; the caller logs its own line.
[[nodiscard]] bool findProjectName(const std::string& masterUrl, std::string& projectName);

// The same for an application's user-friendly name, through appMap.
[[nodiscard]] bool findUserFriendlyName(const std::string& appName, std::string& friendlyName);

#endif
