// The GPUs and accelerators of every OpenCL platform of the host, through the
// OpenCL loader library: the only view of Intel GPUs and of GPUs whose own
// vendor library is missing.
#ifndef VANTREL_HOST_OPENCL_PROBE_H
#define VANTREL_HOST_OPENCL_PROBE_H

#include "host/gpu_record.h"
#include "host/probe_messages.h"

// AMD chip code names in OpenCL device names, with the CAL target of each.
// Applied in order as substring tests; the last match wins, which is how
// "SUPERSUMO" beats "SUMO".
struct OpenClCodename {
  const char* codename;
  int target;
};
constexpr int openClCodenameCount = 38;
extern const OpenClCodename openClCodenames[openClCodenameCount];

// The CAL target of a device name, -1 when no code name occurs in it.
int openClTargetOf(const char* deviceName);

// Loads the OpenCL loader libraryName (never unloaded) and appends a record
// for every named device of type GPU or accelerator, among the first 16
// platforms and the first 64 devices of each; deviceNum is left to the
// caller. Adds one line to messages when it cannot list platforms at all,
// nothing otherwise. Faults are not caught here: run it guarded.
void probeOpenCl(const char* libraryName, GpuInventory& devices, ProbeMessages& messages);

#endif
