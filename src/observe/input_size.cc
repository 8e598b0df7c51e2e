/*
 * Walks the file_ref children of one work-unit element and charges each path to the first work
 * unit that brings it, with fileMap as the shared memory between calls.
 */
#include "observe/input_size.h"

#include <pugixml.hpp>

#include "client/state_document.h"
#include "output/log.h"
#include "platform/platform.h"
#include "state/collection_state.h"

bool measureInputSize(const std::string& workUnitName, const std::string& projectDir,
                      double& total) {
  total = 0;
  // The work-unit name reaches the compiled query only as a variable.
  pugi::xml_node workUnit = selectWorkUnit(workUnitName);
  for (pugi::xml_node file = workUnit.child("file_ref"); file;
       file = file.next_sibling("file_ref")) {
    std::string path = projectDir + "/" + file.child_value("file_name");
    if (collectionState().fileMap.count(path) != 0) continue;
    double size = 0;
    if (platform::fileSize(path.c_str(), &size) != 0) {
      logLine("%s Erreur assignation taille wu\n", logPrefix());
      return false;
    }
    total += size;
    // Recorded only once measured, so a file that failed is tried again by a later call.
    collectionState().fileMap[path] = size;
  }
  return true;
}
