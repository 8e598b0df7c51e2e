// The parsed copy of client_state.xml and the selections made on it. The
// queries are compiled once per process; the names they compare travel as
// XPath variables, so no character of a name can change what is selected.
#ifndef VANTREL_CLIENT_STATE_DOCUMENT_H
#define VANTREL_CLIENT_STATE_DOCUMENT_H

#include <pugixml.hpp>
#include <string>

// The one process-wide document; empty until a load parses the file.
pugi::xml_document& stateDocument();

// Each returns the first matching child of the root "client_state" in
// document order, or a null node.
pugi::xml_node selectProject(const std::string& masterUrl);
pugi::xml_node selectWorkUnit(const std::string& workUnitName);
pugi::xml_node selectApp(const std::string& appName);
pugi::xml_node selectAppVersion(const std::string& appName, const std::string& versionNum);

#endif
