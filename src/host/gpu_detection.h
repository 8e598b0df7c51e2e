// The application's own inventory of the host's GPUs: three vendor probes,
// each guarded against its driver, merged into one list so that a GPU seen
// by its vendor library and by OpenCL is reported once.
#ifndef VANTREL_HOST_GPU_DETECTION_H
#define VANTREL_HOST_GPU_DETECTION_H

#include "host/gpu_record.h"
#include "host/probe_messages.h"
#include "platform/platform.h"

// The vendor libraries the probes load.
struct GpuLibraries {
  const char* nvidia = platform::cudaDriverLibraryName;
  const char* cal = platform::calRuntimeLibraryName;
  const char* openCl = platform::openClLoaderLibraryName;
};

// Appends to inventory the GPUs of the CUDA driver, then those of the CAL
// runtime, then the OpenCL devices neither already reported, each numbered
// within its vendor group (NVIDIA, ATI/AMD, Intel, other); appends to
// messages the guard lines of probes that faulted, the lines of the probes
// that found nothing, and one line per OpenCL duplicate. Removes nothing,
// logs nothing; every failure becomes a line of messages.
void detectGpus(GpuInventory& inventory, ProbeMessages& messages,
                const GpuLibraries& libraries = GpuLibraries());

#endif
