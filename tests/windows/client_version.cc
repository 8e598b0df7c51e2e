// The Windows test program has no BOINC client to ask for its version (the
// real-client harness that asks Debian's is POSIX code): the client_state.xml
// files it crafts carry the release of the BOINC sources the build compiles.
#include <version.h>

#include "support/real_client.h"

ClientVersion installedClientVersion() {
  return ClientVersion{BOINC_MAJOR_VERSION, BOINC_MINOR_VERSION, BOINC_RELEASE};
}
