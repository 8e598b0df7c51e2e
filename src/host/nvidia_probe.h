// The NVIDIA GPUs of the host, as the CUDA driver library lists them.
#ifndef VANTREL_HOST_NVIDIA_PROBE_H
#define VANTREL_HOST_NVIDIA_PROBE_H

#include <vector>

#include "host/probe_messages.h"

struct NvidiaGpu {
  char name[256] = {};
  int clockKHz = 0;
  int multiprocessors = 0;
  int ordinal = 0;  // device ordinal given to the driver, from 0
};

// Loads the CUDA driver library libraryName (never unloaded) and appends its
// GPUs to gpus, and explanatory lines to messages: on success exactly the
// count line, otherwise one line saying where it stopped (GPUs listed before
// a failure stay). Driver faults are not caught here: run it guarded.
//
// Returns 0; 1 when a GPU had to be named and the library has no
// cuDeviceGetName: the probe stops there, as if the driver had faulted.
[[nodiscard]] int probeNvidia(const char* libraryName, std::vector<NvidiaGpu>& gpus,
                              ProbeMessages& messages);

#endif
