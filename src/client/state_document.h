// The parsed copy of client_state.xml and the selections made on it. Each
// selection answers what a first-match XPath query on the document answers
// (given beside it), through an index built once per load of the document;
// names are only ever compared, so no character of a name can change what is
// selected.
#ifndef VANTREL_CLIENT_STATE_DOCUMENT_H
#define VANTREL_CLIENT_STATE_DOCUMENT_H

#include <pugixml.hpp>
#include <string>

// The one process-wide document; empty until a load parses the file. It is
// changed only through the three calls below, which also drop the selections'
// index, so an index never outlives the document it was built on.
const pugi::xml_document& stateDocument();
[[nodiscard]] bool loadStateDocument(
    const std::string& path);                                // false when the file does not parse
[[nodiscard]] bool loadStateDocumentText(const char* text);  // the same from memory
void resetStateDocument();

// Each returns the first matching child of the root "client_state" in
// document order, or a null node. A key matches when the text of one of the
// element's key children (all of its descendant text) equals it byte for byte.
pugi::xml_node selectProject(const std::string& masterUrl);      // project[master_url = $url]
pugi::xml_node selectWorkUnit(const std::string& workUnitName);  // workunit[name = $name]
pugi::xml_node selectApp(const std::string& appName);            // app[name = $name]
// app_version[app_name = $name and version_num = $version]
pugi::xml_node selectAppVersion(const std::string& appName, const std::string& versionNum);

// result[name = $name]
pugi::xml_node selectResult(const std::string& resultName);

#endif
