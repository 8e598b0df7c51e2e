#include "observe/finished_work.h"

#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "client/client_link.h"
#include "client/client_state.h"
#include "client/state_document.h"
#include "output/log.h"
#include "output/numbers.h"
#include "output/result_writer.h"
#include "state/collection_state.h"
#include "state/process.h"

namespace {

// Names accounted in the current pass; erased from resultMap once the walk
// over resultMap is over, so the walk never loses its place.
std::vector<std::string> finishedResultList;

std::string workUnitName(const std::string& resultName) {
  std::string::size_type cut = resultName.rfind('_');
  return cut == std::string::npos ? resultName : resultName.substr(0, cut);
}

// Names in the client's active list, gathered once per pass: the pass asks
// about every identified result.
std::unordered_set<std::string> activeNames() {
  std::unordered_set<std::string> names;
  for (const RESULT* result : activeResults.results) {
    if (result) names.insert(result->name);
  }
  return names;
}

struct FinalFigures {
  std::string cpuTime;
  std::string elapsedTime;
  std::string planClass;
};

// The figures of an uploaded result (state 5) from the parsed file, exactly as
// the file writes them. False when the result is absent or not uploaded.
bool finalFiguresFromFile(const std::string& name, FinalFigures& figures) {
  pugi::xml_node result = selectResult(name);
  if (!result || std::strcmp(result.child_value("state"), "5") != 0) return false;
  figures.cpuTime = result.child_value("final_cpu_time");
  figures.elapsedTime = result.child_value("final_elapsed_time");
  figures.planClass = result.child_value("plan_class");
  return true;
}

// The same from the RPC list of all results, times in whole seconds. An
// uploaded result is one the client is ready to report, in state 5.
bool finalFiguresFromRpc(const std::string& name, FinalFigures& figures) {
  for (const RESULT* result : allResults.results) {
    if (!result || name != result->name) continue;
    if (!result->ready_to_report || result->state != 5) return false;
    figures.cpuTime = std::to_string(saturateToInt(result->final_cpu_time));
    figures.elapsedTime = std::to_string(saturateToInt(result->final_elapsed_time));
    figures.planClass = result->plan_class;
    return true;
  }
  return false;
}

// Each completion happens at most once per result, so the poll between cycles
// and the pass may both complete the same result.
void storeFinalFigures(const std::string& name, const FinalFigures& figures) {
  CollectionState& state = collectionState;
  auto known = state.resultMap.find(name);
  const std::string descriptor = known == state.resultMap.end() ? std::string() : known->second;

  if (state.dureeMap.find(name) == state.dureeMap.end()) {
    state.dureeMap[name] = descriptor + ";" + figures.cpuTime + ";" + figures.elapsedTime;
  }
  auto pending = pendingUploadMap.find(name);
  if (pending != pendingUploadMap.end()) {
    state.uploadMap[name] = descriptor + ";" + pending->second + ";" + figures.cpuTime;
    pendingUploadMap.erase(pending);
  }
  // Only the form stored at identification ends with ";"; a completed value
  // does not, which keeps the completion from being appended twice.
  auto download = state.downloadMap.find(name);
  if (download != state.downloadMap.end() && download->second != "inconnu" &&
      !download->second.empty() && download->second.back() == ';') {
    download->second += figures.planClass + ";" + figures.cpuTime;
  }
}

// A finished result leaves the client's active list at once but stays in its
// list of all results until reported. If it was received after lastNewWu, the
// active pass has counted it as new work, and the new-work scan would count it
// again without its delaiMap entry; the scan drops the entry once it has moved
// lastNewWu past the result's reception.
bool mayStillBeCountedAsNew(const std::string& name) {
  auto delai = collectionState.delaiMap.find(name);
  if (delai == collectionState.delaiMap.end()) return false;
  // "received;deadline", received truncated to whole seconds.
  long long received = std::atoll(delai->second.c_str());
  return received >= collectionState.lastNewWu;
}

void eraseFileSizes(const std::string& name) {
  CollectionState& state = collectionState;
  auto count = state.nbFileResultMap.find(name);
  int last = count == state.nbFileResultMap.end() ? 0 : count->second;
  for (int i = 0; i <= last; ++i) state.sizeFileResultMap.erase(name + "_" + std::to_string(i));
  if (count != state.nbFileResultMap.end()) state.nbFileResultMap.erase(count);
}

// Writes every record collected for one finished result, in the order the
// result file documents, and erases its entries (resultMap excepted).
void writeAndForget(const std::string& name, const std::string& descriptor) {
  CollectionState& state = collectionState;
  const long long stamp = state.cycleStartTime;
  const std::string workUnit = workUnitName(name);

  auto upload = state.uploadMap.find(name);
  if (upload != state.uploadMap.end()) {
    resultRecord<format::Upload>(stamp, format::Collected{upload->second});
    state.uploadMap.erase(upload);
  }
  auto download = state.downloadMap.find(name);
  if (download != state.downloadMap.end()) {
    if (download->second != "inconnu") {
      resultRecord<format::Download>(stamp, format::Collected{download->second});
    }
    state.downloadMap.erase(download);
  }
  auto conso = state.consoMap.find(name);
  if (conso != state.consoMap.end()) {
    resultRecord<format::Conso>(stamp, workUnit, format::Collected{conso->second});
    state.consoMap.erase(conso);
  }
  auto check = state.checkMap.find(name);
  if (check != state.checkMap.end()) {
    resultRecord<format::Check>(stamp, workUnit, format::Collected{check->second});
    state.checkMap.erase(check);
  }
  auto occupation = state.occupationMap.find(name);
  if (occupation != state.occupationMap.end()) {
    resultRecord<format::Occupation>(stamp, format::Collected{occupation->second});
    state.occupationMap.erase(occupation);
  }
  auto duree = state.dureeMap.find(name);
  if (duree != state.dureeMap.end()) {
    resultRecord<format::Duree>(stamp, workUnit, format::Collected{duree->second});
    state.dureeMap.erase(duree);
  }
  const std::string runKey = name + ";" + descriptor;
  auto run = state.runMap.find(runKey);
  if (run != state.runMap.end()) {
    int weight = saturateToInt(run->second);
    auto resources = resourcesMap.find(runKey);
    if (resources != resourcesMap.end()) {
      resultRecord<format::RunAccounted>(stamp, name, descriptor, weight, resources->second);
      resourcesMap.erase(resources);
    } else {
      resultRecord<format::RunAccounted>(stamp, name, descriptor, weight, format::Absent{});
    }
    state.runMap.erase(run);
  }

  if (!mayStillBeCountedAsNew(name)) state.delaiMap.erase(name);
  state.dirMap.erase(name);
  state.ecartReleveMap.erase(name);
  state.prochainReleveMap.erase(name);
  eraseFileSizes(name);
}

}  // namespace

void accountFinishedWork() {
  finishedResultList.clear();
  beginClientStatePass();
  const std::unordered_set<std::string> active = activeNames();
  for (const auto& entry : collectionState.resultMap) {
    const std::string& name = entry.first;
    if (active.count(name) != 0) continue;
    // Without the client's state the result waits, entries intact, for a
    // later pass.
    if (completeFinishedResult(name) != 0) continue;
    writeAndForget(name, entry.second);
    finishedResultList.push_back(name);
  }
  for (const std::string& name : finishedResultList) collectionState.resultMap.erase(name);
}

int completeFinishedResult(std::string resultName) {
  // The file, or else the list of all results: the final figures need no more.
  if (!loadClientState(StateFallback::kAllResults)) {
    logLine("%s Erreur wu_terminee (chargement state)\n", logPrefix());
    return -1;
  }
  FinalFigures figures;
  bool uploaded = stateFromFile() ? finalFiguresFromFile(resultName, figures)
                                  : finalFiguresFromRpc(resultName, figures);
  if (uploaded) storeFinalFigures(resultName, figures);
  return 0;
}
