#include "observe/app_download_size.h"

#include <cstdint>
#include <pugixml.hpp>

#include "client/state_document.h"
#include "output/log.h"
#include "output/numbers.h"
#include "platform/platform.h"
#include "state/collection_state.h"

namespace {

std::string mapValue(const TextMap& map, const std::string& key) {
  TextMap::const_iterator found = map.find(key);
  return found == map.end() ? std::string() : found->second;
}

// Sizes are read from the directory entry: the client may hold these files
// open or replace them at any moment, so they are never opened here.
std::uint64_t filesSize(const pugi::xml_node& appVersion, const std::string& directory) {
  std::uint64_t total = 0;
  for (pugi::xml_node fileRef = appVersion.child("file_ref"); fileRef;
       fileRef = fileRef.next_sibling("file_ref")) {
    std::string path = directory + "/" + fileRef.child_value("file_name");
    platform::PathInfo info;
    if (platform::pathInfo(path.c_str(), &info) == 0 && !info.isDirectory) total += info.size;
  }
  return total;
}

}  // namespace

void recordAppDownloadSize(const std::string& appName, const std::string& versionNum,
                           const std::string& resultName, const std::string& projectName) {
  if (collectionState().dlAppMap.count(appName) != 0) return;
  pugi::xml_node appVersion = selectAppVersion(appName, versionNum);

  // Without a known project directory no file can be found; a path relative
  // to the file-system root would only ever size something unrelated.
  TextMap::const_iterator directory = collectionState().dirMap.find(resultName);
  std::uint64_t total =
      directory == collectionState().dirMap.end() ? 0 : filesSize(appVersion, directory->second);
  if (total == 0) {
    logLine("%s Erreur assignation taille application\n", logPrefix());
    return;
  }

  collectionState().dlAppMap[appName] = projectName + ";" + appName + "|" +
                                        mapValue(collectionState().appMap, appName) + ";" +
                                        decimalText(static_cast<double>(total));
}
