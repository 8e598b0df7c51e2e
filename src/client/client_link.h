// The only road to the client's GUI RPC service: one connection per request,
// on 127.0.0.1, through BOINC's RPC_CLIENT. A client that just failed is not
// asked again before 31 seconds have passed (the request spacing).
#ifndef VANTREL_CLIENT_CLIENT_LINK_H
#define VANTREL_CLIENT_CLIENT_LINK_H

#include <gui_rpc_client.h>

// Which source answered the last successful client-state load. Lookups use
// the parsed file for kFile and rpcState otherwise; a failed load leaves it
// unchanged.
enum class ClientStateSource { kNone, kFile, kRpc };

// Everything the process holds of the client: the spacing, the answers of the
// requests (written here) and where the client state of the pass came from
// (written by client_state.cc). The answers own the entries they point to, so
// the record is not copied; a new one starts empty.
struct ClientLink {
  // Time of the last failed request, 0 after a success. Every spaced request
  // (all of them but fetchClientVersion) sets it: now on a non-zero result, 0
  // on success.
  long long lastFailedRequestTime = 0;

  // Receive timeout of every request's socket: 30,000 ms. Tests shorten it to
  // exercise a client that stops answering; the application never changes it.
  int clientReceiveTimeoutMillis = 30000;

  CC_STATUS clientStatus;
  HOST_INFO clientHostInfo;
  RESULTS activeResults;
  RESULTS allResults;
  CC_STATE rpcState;

  bool stateLoaded = false;                                        // for the current pass
  ClientStateSource clientStateSource = ClientStateSource::kNone;  // before the first load
  bool nonCpuIntensive = false;  // answer of the last lookupNonCpuIntensive

  ClientLink() = default;
  ClientLink(const ClientLink&) = delete;
  ClientLink& operator=(const ClientLink&) = delete;
  // RESULTS and CC_STATE free their entries only in clear(), never in their
  // destructors: the record gives them back.
  ~ClientLink();
};

// The process's one instance (held by the run control).
ClientLink& clientLink();

// The client's major version; 0 when the reply gave none; -1 without
// connection. Never waits for the spacing.
[[nodiscard]] int fetchClientVersion();

// 0 on success, the library's negative code on a failed request, -1 when no
// connection could be opened.
[[nodiscard]] int fetchCcStatus();
[[nodiscard]] int fetchHostInfo();
[[nodiscard]] int fetchActiveResults();
[[nodiscard]] int fetchAllResults();
[[nodiscard]] int fetchState();

#endif
