/*
 * Assigns starting values to the globals of the run, host, client and GPU code, so that one test's
 * leftovers do not reach the next. These are plain assignments without a lock, so no other thread
 * may be using the globals during the call.
 */
#include "support/process_reset.h"

#include "client/client_link.h"
#include "client/client_state.h"
#include "host/gpu_records.h"
#include "host/host_records.h"
#include "platform/platform.h"
#include "run/cycle_stages.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_rpc_server.h"

void resetProcessState() {
  collectionState = CollectionState();
  runParams = RunParameters();
  // Comes after the assignment of RunParameters, which would otherwise overwrite the port.
  runParams.guiRpcPort = unusedLoopbackPort();

  currentTime = 0;
  processorModel.clear();
  hostIdSeen = 0;
  clientCpuCount = 0;
  hostCpuCount = 0;
  correctionFactor = 1.0;
  resourcesMap.clear();
  activeTaskList.clear();
  cpuLoadSum = 0.0;
  pendingUploadMap.clear();

  lastFailedRequestTime = 0;
  clientReceiveTimeoutMillis = 30000;
  clientStatus = CC_STATUS();
  clientHostInfo.clear_host_info();
  activeResults.clear();
  allResults.clear();
  rpcState.clear();

  discardClientState();
  clientStateSource = ClientStateSource::kNone;
  nonCpuIntensive = false;

  gpuInventory = GpuInventory();
  gpuMessages = ProbeMessages();
  displayAdapterRoot = platform::pciDevicesRoot;
  cycleStages = realCycleStages();
}
