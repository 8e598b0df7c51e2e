#include "observe/correction_factor.h"

#include <cmath>

#include "host/host_values.h"
#include "output/log.h"
#include "state/process.h"

void computeCorrectionFactor() {
  cycleValues().correctionFactor = 1.0;
  if (hostValues().hostCpuCount < 1) return;
  // Tasks claiming fractions of a processor must not tip the factor below 1
  // until they add up to a whole processor more than the host has.
  double truncated = std::trunc(cycleValues().cpuLoadSum);
  if (truncated <= hostValues().hostCpuCount) return;
  cycleValues().correctionFactor = hostValues().hostCpuCount / truncated;
  logLine("%s facteur correction: %3f (%d/%3f)\n", logPrefix(), cycleValues().correctionFactor,
          hostValues().hostCpuCount, cycleValues().cpuLoadSum);
}
