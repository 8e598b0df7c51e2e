#include "run/status_check.h"

#include <climits>

#include "client/client_link.h"
#include "output/log.h"
#include "run/parameters.h"
#include "state/collection_state.h"

namespace {

// The counter read from a checkpoint may stand at the top of its range
// already; there is no cycle after that one.
void allowOneMoreCycle() {
  if (collectionState().CycleCounter < INT_MAX)
    runParams().cycleCount = collectionState().CycleCounter + 1;
}

// Returns true when the client answered; on a suspended network one more
// cycle is allowed.
bool askStatus() {
  if (fetchCcStatus() != 0) {
    logLine("%s Erreur reception cc_status\n", logPrefix());
    return false;
  }
  return true;
}

bool networkSuspended() {
  if (clientLink().clientStatus.network_suspend_reason == 0) return false;
  logLine("%s Activite reseau suspendue\n", logPrefix());
  allowOneMoreCycle();
  return true;
}

}  // namespace

void endOfRunStatusCheck() {
  if (!askStatus()) return;
  if (networkSuspended()) return;
  if (collectionState().runMap.size() == 1) {
    logLine("%s Aucun projet actif\n", logPrefix());
    allowOneMoreCycle();
  }
}

void startupStatusCheck() {
  if (!askStatus()) {
    allowOneMoreCycle();
    return;
  }
  networkSuspended();
}
