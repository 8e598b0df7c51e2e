#include "client/client_link.h"

long long lastFailedRequestTime = 0;
CC_STATUS clientStatus;
HOST_INFO clientHostInfo;
RESULTS activeResults;
RESULTS allResults;
CC_STATE rpcState;

int fetchClientVersion() { return -1; }
int fetchCcStatus() { return -1; }
int fetchHostInfo() { return -1; }
int fetchActiveResults() { return -1; }
int fetchAllResults() { return -1; }
int fetchState() { return -1; }
