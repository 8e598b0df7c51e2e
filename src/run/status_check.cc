#include "run/status_check.h"

#include "client/client_link.h"
#include "output/log.h"
#include "platform/platform.h"
#include "run/parameters.h"
#include "state/collection_state.h"

namespace {

// Returns true when the client answered; on a suspended network one more
// cycle is allowed.
bool askStatus() {
  if (fetchCcStatus() != 0) {
    logLine("%s Erreur reception cc_status\n", logPrefix());
    lastFailedRequestTime = platform::unixTime();
    return false;
  }
  lastFailedRequestTime = 0;
  return true;
}

bool networkSuspended() {
  if (clientStatus.network_suspend_reason == 0) return false;
  logLine("%s Activite reseau suspendue\n", logPrefix());
  runParams.cycleCount = collectionState.CycleCounter + 1;
  return true;
}

}  // namespace

void endOfRunStatusCheck() {
  if (!askStatus()) return;
  if (networkSuspended()) return;
  if (collectionState.runMap.size() == 1) {
    logLine("%s Aucun projet actif\n", logPrefix());
    runParams.cycleCount = collectionState.CycleCounter + 1;
  }
}

void startupStatusCheck() {
  if (!askStatus()) {
    runParams.cycleCount = collectionState.CycleCounter + 1;
    return;
  }
  networkSuspended();
}
