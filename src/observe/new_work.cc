#include "observe/new_work.h"

#include <string>

#include "client/client_link.h"
#include "client/client_state.h"
#include "observe/names.h"
#include "output/log.h"
#include "output/result_writer.h"
#include "platform/platform.h"
#include "state/collection_state.h"

namespace {

// Adds the results received after lastNewWu that the active-task pass never
// saw (those it saw are in delaiMap and were counted there).
void countUnseenResults() {
  CollectionState& state = collectionState;
  for (const RESULT* result : allResults.results) {
    if (!result) continue;
    if (!(static_cast<double>(state.lastNewWu) < result->received_time)) continue;
    if (state.delaiMap.find(result->name) != state.delaiMap.end()) continue;

    std::string projectName;
    if (!findProjectName(result->project_url, projectName)) {
      logLine("%s Erreur assignation project_name (recherche new_wu)\n", logPrefix());
      continue;
    }

    std::string appName;
    lookupAppName(result->wu_name, appName);
    if (appName.empty()) {
      logLine("%s Erreur assignation app_name (recherche new_wu)\n", logPrefix());
      continue;
    }

    std::string friendlyName;
    if (!findUserFriendlyName(appName, friendlyName)) {
      logLine("%s Erreur assignation user_friendly_name (recherche new_wu)\n", logPrefix());
      continue;
    }

    ++state.newWuMap[projectName + ";" + appName + "|" + friendlyName];
  }
}

}  // namespace

int detectNewWork() {
  CollectionState& state = collectionState;
  int status = 0;
  beginClientStatePass();
  status = fetchAllResults();
  if (status != 0) {
    logLine("%s Erreur reception result (new WU)\n", logPrefix());
  } else {
    if (loadClientState()) {
      countUnseenResults();
    } else {
      status = -1;
    }
  }

  // The boundary moves even when the client could not be read: what arrived
  // before now is never counted by a later report.
  state.lastNewWu = platform::unixTime();
  for (const auto& entry : state.newWuMap) {
    resultRecord<format::NewWu>(state.lastNewWu, format::Collected{entry.first}, entry.second);
  }
  state.newWuMap.clear();

  // Results already accounted keep their delaiMap entry only until this
  // scan; now that the boundary is past their reception they are done.
  for (auto entry = state.delaiMap.begin(); entry != state.delaiMap.end();) {
    if (state.resultMap.count(entry->first) == 0) {
      entry = state.delaiMap.erase(entry);
    } else {
      ++entry;
    }
  }
  return status;
}
