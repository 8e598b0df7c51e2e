/*
 * Gives the process-wide values their start values: containers empty, counts zero, the correction
 * factor 1.0.
 */
#include "state/process.h"

RunParameters runParams;

long long currentTime = 0;
std::string processorModel;
int hostIdSeen = 0;
int clientCpuCount = 0;
int hostCpuCount = 0;
double correctionFactor = 1.0;
std::map<std::string, std::string> resourcesMap;
std::vector<std::string> activeTaskList;
double cpuLoadSum = 0.0;
std::map<std::string, std::string> pendingUploadMap;
