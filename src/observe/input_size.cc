#include "observe/input_size.h"

#include <filesys.h>

#include <pugixml.hpp>

#include "client/client_state.h"
#include "client/state_document.h"
#include "output/log.h"
#include "state/collection_state.h"

namespace {

// The work-unit name reaches the query only as a variable, so quotes or other
// characters in it cannot change what is selected. Compiled once per process.
pugi::xpath_variable_set& queryVariables() {
  static pugi::xpath_variable_set variables;
  static bool declared = (variables.add("name", pugi::xpath_type_string), true);
  (void)declared;
  return variables;
}

const pugi::xpath_query& workUnitQuery() {
  static pugi::xpath_query query("/client_state/workunit[name = $name]", &queryVariables());
  return query;
}

}  // namespace

bool measureInputSize(const std::string& workUnitName, const std::string& projectDir,
                      double& total) {
  total = 0;
  const pugi::xpath_query& query = workUnitQuery();
  queryVariables().set("name", workUnitName.c_str());
  pugi::xml_node workUnit = stateDocument().select_node(query).node();

  for (pugi::xml_node file = workUnit.child("file_ref"); file;
       file = file.next_sibling("file_ref")) {
    std::string path = projectDir + "/" + file.child_value("file_name");
    if (collectionState.fileMap.count(path) != 0) continue;
    double size = 0;
    if (file_size(path.c_str(), size) != 0) {
      logLine("%s Erreur assignation taille wu\n", logPrefix());
      return false;
    }
    total += size;
    collectionState.fileMap[path] = size;
  }
  return true;
}
