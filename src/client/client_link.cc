#include "client/client_link.h"

#include <cstring>

#include "output/log.h"
#include "platform/platform.h"
#include "state/process.h"

ClientLink::~ClientLink() {
  activeResults.clear();
  allResults.clear();
  rpcState.clear();
}

namespace {

const char kClientAddress[] = "127.0.0.1";
const int kStandardGuiRpcPort = 31416;
const long long kSpacingSeconds = 31;

// A client that has just failed is given 31 seconds before it is asked again.
// Whole seconds on both sides: the wait ends at the first whole second at
// least 31 s after the second of the failure.
void spaceAfterFailure() {
  if (clientLink().lastFailedRequestTime <= 0) return;
  long long now = platform::unixTime();
  if (now >= clientLink().lastFailedRequestTime + kSpacingSeconds) return;
  long long now2 = platform::unixTime();
  platform::sleepMillis(static_cast<long long>(
      static_cast<double>(clientLink().lastFailedRequestTime + kSpacingSeconds - now2) * 1000.0));
  logLine("%s Mise en veille (derniere requete date de moins de 30 secondes\n", logPrefix());
}

// One connection, one request. The runtime's timer signal is held off for the
// whole exchange: an interrupted receive would end the request at once
// instead of after the receive timeout. Returns the request's own status, or
// -1 (logged, without line feed) when no connection could be opened.
template <typename Request>
int requestOnce(Request request) {
  platform::SignalMask savedMask;
  int maskError = platform::blockTimerSignal(&savedMask);
  // The request still goes out; a timer signal may then cut its receive short.
  if (maskError != 0) {
    logLine("%s Erreur masque signal: %s\n", logPrefix(), std::strerror(maskError));
  }
  RPC_CLIENT rpc;
  int port = runParams().guiRpcPort == 0 ? kStandardGuiRpcPort : runParams().guiRpcPort;
  int status;
  if (rpc.get_ip_addr(kClientAddress, port) != 0 ||
      platform::connectWithReceiveTimeout(&rpc.addr, clientLink().clientReceiveTimeoutMillis,
                                          &rpc.sock) != 0) {
    rpc.sock = -1;
    logLine("%s can't connect to localhost", logPrefix());
    status = -1;
  } else {
    status = request(rpc);
    rpc.close();
  }
  if (maskError == 0) platform::restoreSignalMask(savedMask);
  return status;
}

// A request subject to the spacing: waits it out, sends the request, and
// records the outcome for the next one (now on failure, 0 on success). The
// caller logs its own line for a failure.
template <typename Request>
int spacedRequest(Request request) {
  spaceAfterFailure();
  int status = requestOnce(request);
  clientLink().lastFailedRequestTime = status != 0 ? platform::unixTime() : 0;
  return status;
}

}  // namespace

int fetchClientVersion() {
  VERSION_INFO server;
  // Whatever the exchange returns, the major number it parsed (0 if none) is
  // the answer once connected.
  int status = requestOnce([&server](RPC_CLIENT& rpc) {
    rpc.exchange_versions("Vantrel", server);
    return 0;
  });
  return status == -1 ? -1 : server.major;
}

int fetchCcStatus() {
  return spacedRequest(
      [](RPC_CLIENT& rpc) { return rpc.get_cc_status(clientLink().clientStatus); });
}

int fetchHostInfo() {
  return spacedRequest(
      [](RPC_CLIENT& rpc) { return rpc.get_host_info(clientLink().clientHostInfo); });
}

int fetchActiveResults() {
  return spacedRequest(
      [](RPC_CLIENT& rpc) { return rpc.get_results(clientLink().activeResults, true); });
}

int fetchAllResults() {
  return spacedRequest(
      [](RPC_CLIENT& rpc) { return rpc.get_results(clientLink().allResults, false); });
}

int fetchState() {
  return spacedRequest([](RPC_CLIENT& rpc) { return rpc.get_state(clientLink().rpcState); });
}
