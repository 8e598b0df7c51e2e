#include "client/state_document.h"

namespace {

// Compiled on first use. The variable set must outlive the queries bound to
// it; values are assigned just before each evaluation.
struct StateQueries {
  pugi::xpath_variable_set variables;
  pugi::xpath_query project;
  pugi::xpath_query workUnit;
  pugi::xpath_query app;
  pugi::xpath_query appVersion;

  StateQueries() {
    variables.add("url", pugi::xpath_type_string);
    variables.add("name", pugi::xpath_type_string);
    variables.add("version", pugi::xpath_type_string);
    project = pugi::xpath_query("/client_state/project[master_url = $url]", &variables);
    workUnit = pugi::xpath_query("/client_state/workunit[name = $name]", &variables);
    app = pugi::xpath_query("/client_state/app[name = $name]", &variables);
    appVersion = pugi::xpath_query(
        "/client_state/app_version[app_name = $name and version_num = $version]", &variables);
  }
};

StateQueries& queries() {
  static StateQueries compiled;
  return compiled;
}

pugi::xml_node first(const pugi::xpath_query& query) {
  return stateDocument().select_node(query).node();
}

}  // namespace

pugi::xml_document& stateDocument() {
  static pugi::xml_document document;
  return document;
}

pugi::xml_node selectProject(const std::string& masterUrl) {
  StateQueries& q = queries();
  q.variables.set("url", masterUrl.c_str());
  return first(q.project);
}

pugi::xml_node selectWorkUnit(const std::string& workUnitName) {
  StateQueries& q = queries();
  q.variables.set("name", workUnitName.c_str());
  return first(q.workUnit);
}

pugi::xml_node selectApp(const std::string& appName) {
  StateQueries& q = queries();
  q.variables.set("name", appName.c_str());
  return first(q.app);
}

pugi::xml_node selectAppVersion(const std::string& appName, const std::string& versionNum) {
  StateQueries& q = queries();
  q.variables.set("name", appName.c_str());
  q.variables.set("version", versionNum.c_str());
  return first(q.appVersion);
}
