/*
 * Defines the values the stages share, with their start values; the correction factor starts at
 * 1.0.
 */
#include "run/process_state.h"

long long currentTime = 0;
std::string processorModel;
int hostIdSeen = 0;
double correctionFactor = 1.0;
std::map<std::string, std::string> resourcesMap;
std::vector<std::string> activeTaskList;
double cpuLoadSum = 0.0;
std::map<std::string, std::string> pendingUploadMap;
