// The AMD/ATI GPUs of the host, as AMD's CAL runtime lists them, named after
// their chip family (CAL gives only a target number).
#ifndef VANTREL_HOST_CAL_PROBE_H
#define VANTREL_HOST_CAL_PROBE_H

#include <vector>

#include "host/probe_messages.h"

struct CalGpu {
  char name[256] = {};  // board name of the target
  int engineClock = 0;  // MHz
  int numberOfSIMD = 0;
  int ordinal = 0;  // device ordinal given to the runtime, from 0
  int target = 0;   // chip family
};

// Board names by CAL target; any target from calBoardNameCount up (taken as
// unsigned) is calUnknownBoardName. The OpenCL probe derives the same target
// numbers from chip code names.
constexpr unsigned calBoardNameCount = 40;
extern const char* const calBoardNames[calBoardNameCount];
extern const char* const calUnknownBoardName;

// Loads the CAL runtime libraryName (tried twice; never unloaded, CAL never
// shut down) and appends its GPUs to gpus; on failure one line to messages
// saying where it stopped (GPUs listed before stay); nothing on success.
// Runtime faults are not caught here: run it guarded.
void probeCal(const char* libraryName, std::vector<CalGpu>& gpus, ProbeMessages& messages);

#endif
