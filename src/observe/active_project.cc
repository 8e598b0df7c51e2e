#include "observe/active_project.h"

#include <algorithm>

#include "client/client_state.h"
#include "host/host_records.h"
#include "host/host_values.h"
#include "host/processor_clock.h"
#include "output/result_writer.h"
#include "state/collection_state.h"
#include "state/process.h"

bool registerActiveProject(const std::string& projectName, const std::string& masterUrl) {
  std::vector<std::string>& projects = collectionState().activeProjects;
  if (std::find(projects.begin(), projects.end(), projectName) != projects.end()) return true;
  if (!loadClientState()) return false;

  std::string hostId;
  lookupHostId(masterUrl, hostId);
  // The clock is measured anew for every record: it may have changed since.
  resultAppend("%lld;active_project;%s;%s;%d;%d;%s\n", collectionState().cycleStartTime,
               projectName.c_str(), hostValues().processorModel.c_str(),
               hostValues().clientCpuCount, measureProcessorClock(), hostId.c_str());
  resultAppend("projet;%s;%s\n", masterUrl.c_str(), projectName.c_str());
  projects.push_back(projectName);
  return true;
}
