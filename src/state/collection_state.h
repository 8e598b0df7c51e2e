// Everything that survives a restart. Task scope lives in the slot's
// "checkpoint" file, project scope in the project's "cache" file. Maps keyed
// by text order their keys by unsigned bytes (std::string's own order).
#ifndef VANTREL_STATE_COLLECTION_STATE_H
#define VANTREL_STATE_COLLECTION_STATE_H

#include <map>
#include <string>
#include <vector>

using TextMap = std::map<std::string, std::string>;
using NumberMap = std::map<std::string, double>;
using CountMap = std::map<std::string, int>;

struct CollectionState {
  // Task scope.
  int CycleCounter = 0;
  long long cycleStartTime = 0;  // Unix seconds
  long long runStartTime = 0;    // Unix seconds

  // Project scope, in the order of the cache file.
  TextMap delaiMap;             // result -> "received;deadline"
  TextMap checkMap;             // result -> descriptor + CPU-time samples
  TextMap consoMap;             // result -> descriptor + memory samples
  NumberMap fileMap;            // input file path -> size counted
  TextMap uploadMap;            // result -> upload figures
  TextMap downloadMap;          // result -> input-size figures
  TextMap occupationMap;        // result -> descriptor + slot-size samples
  TextMap resultMap;            // result -> descriptor
  TextMap dureeMap;             // result -> duration figures
  CountMap nbFileResultMap;     // result -> output files seen
  NumberMap sizeFileResultMap;  // "<result>_<i>" -> output file size
  TextMap dirMap;               // result -> project directory
  TextMap dlAppMap;             // application -> download description
  TextMap projectMap;           // master URL -> project name
  NumberMap ecartReleveMap;     // result -> seconds between readings
  NumberMap prochainReleveMap;  // result -> Unix time of the next reading
  CountMap newWuMap;            // "project;app|friendly" -> new results
  long long lastNewWu = 0;      // end of the last new-work scan
  TextMap appMap;               // application -> user-friendly name
  TextMap platformMap;          // "<app>_<version>" -> platform
  std::vector<std::string> activeProjects;
  NumberMap runMap;  // runKey -> accumulated run weight
};

// The process's one instance (held by the run control).
CollectionState& collectionState();

// Erases the fileMap entries whose path no longer names a file or directory.
void pruneFileMap();

#endif
