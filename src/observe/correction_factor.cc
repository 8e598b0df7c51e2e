#include "observe/correction_factor.h"

#include <cmath>

#include "output/log.h"
#include "state/process.h"

void computeCorrectionFactor() {
  correctionFactor = 1.0;
  if (hostCpuCount < 1) return;
  // Tasks claiming fractions of a processor must not tip the factor below 1
  // until they add up to a whole processor more than the host has.
  double truncated = std::trunc(cpuLoadSum);
  if (truncated <= hostCpuCount) return;
  correctionFactor = hostCpuCount / truncated;
  logLine("%s facteur correction: %3f (%d/%3f)\n", logPrefix(), correctionFactor, hostCpuCount,
          cpuLoadSum);
}
