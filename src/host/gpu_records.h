// The GPU records of the host stage: the application's own detection for a
// client of major version 7, the client's own ATI and NVIDIA entries for a
// client of major version 6; nothing when the client reports no coprocessor.
#ifndef VANTREL_HOST_GPU_RECORDS_H
#define VANTREL_HOST_GPU_RECORDS_H

#include "host/gpu_detection.h"

// Asks the client for its host description and version and appends the
// "GPU" records (and, for version 7, the detection messages, both kept in
// hostValues()) to the result file; the caller flushes. libraries: where detection looks for the
// vendor libraries.
void writeGpuRecords(const GpuLibraries& libraries = GpuLibraries());

#endif
