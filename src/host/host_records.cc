#include "host/host_records.h"

#include <cmath>
#include <vector>

#include "host/gpu_records.h"
#include "output/log.h"
#include "output/result_writer.h"
#include "platform/platform.h"
#include "run/parameters.h"
#include "run/process_state.h"
#include "state/collection_state.h"

int clientCpuCount = 0;
int hostCpuCount = 0;
const char* displayAdapterRoot = "/sys/bus/pci/devices";

namespace {

void writeDisplayAdapters() {
  std::vector<platform::DisplayAdapter> adapters;
  platform::listDisplayAdapters(&adapters, displayAdapterRoot);
  for (const platform::DisplayAdapter& adapter : adapters) {
    if (adapter.deviceId.empty()) continue;
    resultAppend("edd;%s;%s\n", adapter.deviceId.c_str(), adapter.deviceString.c_str());
  }
}

}  // namespace

bool runHostStage() {
  // Once the identity is usable the stage has nothing more to say in this
  // process; a client without processor model or host id is asked again.
  if (!processorModel.empty() && hostIdSeen != 0) return false;

  if (runParams.testMode) {
    processorModel = "cpu";
    hostIdSeen = 1;
    clientCpuCount = 5;
    hostCpuCount = 4;
  } else {
    const APP_INIT_DATA& init = runParams.initData;
    hostIdSeen = init.hostid;
    processorModel = init.host_info.p_model;
    clientCpuCount = init.host_info.p_ncpus;
    hostCpuCount = platform::logicalProcessorCount();
  }

  if (!runParams.testMode && hostIdSeen == 0) {
    // The next cycle is due one full cycle length from now.
    collectionState.cycleStartTime = platform::unixTime();
    return true;
  }

  resultAppend("hostid;%d\n", hostIdSeen);
  resultAppend("p_model;%s;%d;%d\n", processorModel.c_str(), clientCpuCount, hostCpuCount);
  writeDisplayAdapters();
  resultFlush();

  writeGpuRecords();

  resultFlush();
  return false;
}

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
