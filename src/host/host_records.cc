#include "host/host_records.h"

#include <cstring>
#include <vector>

#include "host/gpu_records.h"
#include "host/host_values.h"
#include "output/log.h"
#include "output/result_writer.h"
#include "platform/platform.h"
#include "state/collection_state.h"
#include "state/process.h"


namespace {

void writeDisplayAdapters() {
  std::vector<platform::DisplayAdapter> adapters;
  int code = platform::listDisplayAdapters(&adapters, hostValues().displayAdapterRoot);
  // Without the list the host simply has no adapter records; the run goes on.
  if (code != 0) logLine("%s Erreur liste adaptateurs: %s\n", logPrefix(), std::strerror(code));
  for (const platform::DisplayAdapter& adapter : adapters) {
    if (adapter.deviceId.empty()) continue;
    resultRecord<format::DisplayAdapter>(adapter.deviceId, adapter.deviceString);
  }
}

}  // namespace

bool runHostStage() {
  // Once the identity is usable the stage has nothing more to say in this
  // process; a client without processor model or host id is asked again.
  if (!hostValues().processorModel.empty() && hostValues().hostIdSeen != 0) return false;

  if (runParams().testMode) {
    hostValues().processorModel = "cpu";
    hostValues().hostIdSeen = 1;
    hostValues().clientCpuCount = 5;
    hostValues().hostCpuCount = 4;
  } else {
    const APP_INIT_DATA& init = runParams().initData;
    hostValues().hostIdSeen = init.hostid;
    hostValues().processorModel = init.host_info.p_model;
    hostValues().clientCpuCount = init.host_info.p_ncpus;
    hostValues().hostCpuCount = platform::logicalProcessorCount();
  }

  if (!runParams().testMode && hostValues().hostIdSeen == 0) {
    // The next cycle is due one full cycle length from now.
    collectionState().cycleStartTime = platform::unixTime();
    return true;
  }

  resultRecord<format::HostId>(hostValues().hostIdSeen);
  resultRecord<format::ProcessorModel>(hostValues().processorModel, hostValues().clientCpuCount, hostValues().hostCpuCount);
  writeDisplayAdapters();
  resultFlush();

  writeGpuRecords();

  resultFlush();
  return false;
}
