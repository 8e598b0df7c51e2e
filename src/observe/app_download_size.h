// The download size of an application: the bytes of the files its version
// lists, measured once per application into dlAppMap.
#ifndef VANTREL_OBSERVE_APP_DOWNLOAD_SIZE_H
#define VANTREL_OBSERVE_APP_DOWNLOAD_SIZE_H

#include <string>

// With client_state.xml as the client-state source: sums the sizes of the
// files named by the "file_ref" children of the application version's element
// (none when the document has no such version) in the result's project
// directory, and records
// "{project};{app}|{friendly name};{total}" under the application's name.
// Nothing is recorded when the total is 0: the failure is logged and the next
// call measures again. An application already recorded is left alone.
void recordAppDownloadSize(const std::string& appName, const std::string& versionNum,
                           const std::string& resultName, const std::string& projectName);

#endif
