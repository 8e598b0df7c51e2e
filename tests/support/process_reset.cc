#include "support/process_reset.h"

#include "client/client_state.h"
#include "run/process_records.h"
#include "state/process.h"
#include "support/fake_rpc_server.h"

void resetProcessState() {
  renewProcessRecords();
  runParams().guiRpcPort = unusedLoopbackPort();
  // The parsed client_state.xml is the client-state reader's own, not a record.
  discardClientState();
}
