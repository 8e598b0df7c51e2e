// Transient values shared by the stages of one process; none is saved.
#ifndef VANTREL_RUN_PROCESS_STATE_H
#define VANTREL_RUN_PROCESS_STATE_H

#include <map>
#include <string>
#include <vector>

// Unix time last sampled by the cycle loop; the stages read it as "now".
extern long long currentTime;

// Set by the host stage: the processor model (empty until the host stage ran
// in this process) and the host id (0: the runtime gave none).
extern std::string processorModel;
extern int hostIdSeen;

// Cycle-to-cycle correction of run weights for an overcommitted host.
extern double correctionFactor;

// Active-task pass: runKey -> resources text; descriptors of the tasks seen
// executing in the last successful pass; CPUs they use together.
extern std::map<std::string, std::string> resourcesMap;
extern std::vector<std::string> activeTaskList;
extern double cpuLoadSum;

// Poll between cycles: result name -> total output size ("%f" text).
extern std::map<std::string, std::string> pendingUploadMap;

#endif
