// The only road to the client's GUI RPC service: one connection per request,
// on 127.0.0.1, through BOINC's RPC_CLIENT. A client that just failed is not
// asked again before 31 seconds have passed (the request spacing).
#ifndef VANTREL_CLIENT_CLIENT_LINK_H
#define VANTREL_CLIENT_CLIENT_LINK_H

#include <gui_rpc_client.h>

// Time of the last failed request, 0 after a success. Every spaced request
// (all of them but fetchClientVersion) sets it: now on a non-zero result, 0
// on success.
extern long long lastFailedRequestTime;

// Receive timeout of every request's socket: 30,000 ms. Tests shorten it to
// exercise a client that stops answering; the application never changes it.
extern int clientReceiveTimeoutMillis;

extern CC_STATUS clientStatus;
extern HOST_INFO clientHostInfo;
extern RESULTS activeResults;
extern RESULTS allResults;
extern CC_STATE rpcState;

// The client's major version; 0 when the reply gave none; -1 without
// connection. Never waits for the spacing.
int fetchClientVersion();

// 0 on success, the library's negative code on a failed request, -1 when no
// connection could be opened.
int fetchCcStatus();
int fetchHostInfo();
int fetchActiveResults();
int fetchAllResults();
int fetchState();

#endif
