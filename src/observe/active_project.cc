/*
 * Announces each project once: a name already in activeProjects returns at once, before the client
 * state is loaded or the clock measured.
 */
#include "observe/active_project.h"

#include <algorithm>

#include "client/client_state.h"
#include "host/host_records.h"
#include "host/processor_clock.h"
#include "output/result_writer.h"
#include "state/collection_state.h"
#include "state/process.h"

bool registerActiveProject(const std::string& projectName, const std::string& masterUrl) {
  std::vector<std::string>& projects = collectionState.activeProjects;
  if (std::find(projects.begin(), projects.end(), projectName) != projects.end()) return true;
  if (!loadClientState()) return false;

  std::string hostId;
  lookupHostId(masterUrl, hostId);
  // The clock is measured anew for every record: it may have changed since.
  resultRecord<format::ActiveProject>(collectionState.cycleStartTime, projectName, processorModel,
                                      clientCpuCount, measureProcessorClock(), hostId);
  resultRecord<format::Projet>(masterUrl, projectName);
  // Added last, after both records are written: an earlier return must not mark the project as
  // done.
  projects.push_back(projectName);
  return true;
}
