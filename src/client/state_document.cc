#include "client/state_document.h"

#include <unordered_map>
#include <vector>

namespace {

// The selections answer what the first-match queries
//   /client_state/project[master_url = $url]
//   /client_state/workunit[name = $name]
//   /client_state/app[name = $name]
//   /client_state/app_version[app_name = $name and version_num = $version]
//   /client_state/result[name = $name]
// answer, without walking the document per lookup: a client with thousands
// of results asks thousands of them per cycle. Each kind of element is indexed
// on its first use after a load, by the string value of every key child (the
// text of all its descendants, as the query compares it), keeping the first
// element in document order for each value.
using NodeIndex = std::unordered_map<std::string, pugi::xml_node>;
// Candidates per application name, in document order; the version is checked
// on the few candidates, so no key pairs are multiplied out.
using NodeListIndex = std::unordered_map<std::string, std::vector<pugi::xml_node>>;

struct StateIndex {
  bool projectsBuilt = false;
  bool workUnitsBuilt = false;
  bool appsBuilt = false;
  bool appVersionsBuilt = false;
  bool resultsBuilt = false;
  NodeIndex projects;
  NodeIndex workUnits;
  NodeIndex apps;
  NodeListIndex appVersions;
  NodeIndex results;
};

StateIndex& stateIndex() {
  static StateIndex index;
  return index;
}

// The XPath string value of an element: its descendant text in document
// order. Walked without recursion, so no nesting depth can exhaust the stack.
std::string stringValue(const pugi::xml_node& element) {
  pugi::xml_node only = element.first_child();
  if (!only) return std::string();
  if ((only.type() == pugi::node_pcdata || only.type() == pugi::node_cdata) &&
      !only.next_sibling()) {
    return only.value();
  }
  std::string text;
  pugi::xml_node node = only;
  while (node && node != element) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      text += node.value();
    }
    if (node.type() == pugi::node_element && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    if (node != element) node = node.next_sibling();
  }
  return text;
}

// Calls visit(element, value) for each key child of each element of that name
// under the root "client_state" elements, in document order.
template <typename Visit>
void walkKeys(const char* elementName, const char* keyName, Visit visit) {
  for (pugi::xml_node root = stateDocument().child("client_state"); root;
       root = root.next_sibling("client_state")) {
    for (pugi::xml_node element = root.child(elementName); element;
         element = element.next_sibling(elementName)) {
      for (pugi::xml_node key = element.child(keyName); key; key = key.next_sibling(keyName)) {
        visit(element, stringValue(key));
      }
    }
  }
}

void build(NodeIndex& index, const char* elementName, const char* keyName) {
  walkKeys(elementName, keyName, [&index](const pugi::xml_node& element, std::string value) {
    index.emplace(std::move(value), element);  // keeps the first in document order
  });
}

// A compared name ends at its first NUL, as the query's variable does.
pugi::xml_node find(const NodeIndex& index, const std::string& key) {
  NodeIndex::const_iterator found = index.find(key.c_str());
  return found == index.end() ? pugi::xml_node() : found->second;
}

bool hasKey(const pugi::xml_node& element, const char* keyName, const std::string& value) {
  for (pugi::xml_node key = element.child(keyName); key; key = key.next_sibling(keyName)) {
    if (stringValue(key) == value) return true;
  }
  return false;
}

}  // namespace

namespace {

pugi::xml_document& document() {
  static pugi::xml_document parsed;
  return parsed;
}

}  // namespace

const pugi::xml_document& stateDocument() { return document(); }

bool loadStateDocument(const std::string& path) {
  stateIndex() = StateIndex();
  return static_cast<bool>(document().load_file(path.c_str()));
}

bool loadStateDocumentText(const char* text) {
  stateIndex() = StateIndex();
  return static_cast<bool>(document().load_string(text));
}

void resetStateDocument() {
  stateIndex() = StateIndex();
  document().reset();
}

pugi::xml_node selectProject(const std::string& masterUrl) {
  StateIndex& index = stateIndex();
  if (!index.projectsBuilt) build(index.projects, "project", "master_url");
  index.projectsBuilt = true;
  return find(index.projects, masterUrl);
}

pugi::xml_node selectWorkUnit(const std::string& workUnitName) {
  StateIndex& index = stateIndex();
  if (!index.workUnitsBuilt) build(index.workUnits, "workunit", "name");
  index.workUnitsBuilt = true;
  return find(index.workUnits, workUnitName);
}

pugi::xml_node selectApp(const std::string& appName) {
  StateIndex& index = stateIndex();
  if (!index.appsBuilt) build(index.apps, "app", "name");
  index.appsBuilt = true;
  return find(index.apps, appName);
}

pugi::xml_node selectAppVersion(const std::string& appName, const std::string& versionNum) {
  StateIndex& index = stateIndex();
  if (!index.appVersionsBuilt) {
    walkKeys("app_version", "app_name", [&index](const pugi::xml_node& element, std::string value) {
      std::vector<pugi::xml_node>& candidates = index.appVersions[std::move(value)];
      // An element with the same name twice is one candidate.
      if (candidates.empty() || candidates.back() != element) candidates.push_back(element);
    });
  }
  index.appVersionsBuilt = true;
  NodeListIndex::const_iterator found = index.appVersions.find(appName.c_str());
  if (found == index.appVersions.end()) return pugi::xml_node();
  for (const pugi::xml_node& candidate : found->second) {
    if (hasKey(candidate, "version_num", versionNum.c_str())) return candidate;
  }
  return pugi::xml_node();
}

pugi::xml_node selectResult(const std::string& resultName) {
  StateIndex& index = stateIndex();
  if (!index.resultsBuilt) build(index.results, "result", "name");
  index.resultsBuilt = true;
  return find(index.results, resultName);
}
