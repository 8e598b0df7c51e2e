// What the host stage learns of the host, kept for the rest of the process:
// written by the host stage only, read by the stages that weigh tasks.
#ifndef VANTREL_HOST_HOST_VALUES_H
#define VANTREL_HOST_HOST_VALUES_H

#include <string>

#include "host/gpu_detection.h"
#include "platform/platform.h"

struct HostValues {
  // The processor model (empty until the host stage ran in this process), the
  // host id (0: the runtime gave none), the client's processor count (p_ncpus
  // of the init data) and the system's logical processors (5 and 4 in test
  // mode).
  std::string processorModel;
  int hostIdSeen = 0;
  int clientCpuCount = 0;
  int hostCpuCount = 0;

  // Every detection of the process appends here; nothing empties them, so a
  // repeated host stage writes the earlier detections again before its own.
  GpuInventory gpuInventory;
  ProbeMessages gpuMessages;

  // Where the host stage finds the display adapters; tests point it at a fake
  // sysfs tree.
  const char* displayAdapterRoot = platform::pciDevicesRoot;
};

// The process's one instance (held by the run control).
HostValues& hostValues();

#endif
