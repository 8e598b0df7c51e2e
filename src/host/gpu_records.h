// The GPU records of the host stage: the application's own detection for a
// client of major version 7, the client's own ATI and NVIDIA entries for a
// client of major version 6; nothing when the client reports no coprocessor.
#ifndef VANTREL_HOST_GPU_RECORDS_H
#define VANTREL_HOST_GPU_RECORDS_H

#include "host/gpu_detection.h"

// Every detection of the process appends here; nothing empties them, so a
// repeated host stage writes the earlier detections again before its own.
extern GpuInventory gpuInventory;
extern ProbeMessages gpuMessages;

// Asks the client for its host description and version and appends the
// "GPU" records (and, for version 7, the detection messages) to the result
// file; the caller flushes. libraries: where detection looks for the vendor
// libraries.
void writeGpuRecords(const GpuLibraries& libraries = GpuLibraries());

#endif
