// One GPU as the application reports it, whatever interface found it.
#ifndef VANTREL_HOST_GPU_RECORD_H
#define VANTREL_HOST_GPU_RECORD_H

#include <vector>

struct GpuRecord {
  char name[256] = {};    // board or device name
  char vendor[256] = {};  // vendor group text
  int clockMHz = 0;
  int computeUnits = 0;  // multiprocessors, SIMD engines or compute units
  int deviceNum = 0;     // number within the vendor group, from 0
  int target = -1;       // AMD CAL chip family; -1 for none
};

using GpuInventory = std::vector<GpuRecord>;

// Copies text into a fixed 256-byte field, cut at 255 characters.
void copyGpuText(char (&field)[256], const char* text);

#endif
