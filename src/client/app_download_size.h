// The download size of an application: the bytes of the files its version
// lists, measured once per application into dlAppMap.
#ifndef VANTREL_CLIENT_APP_DOWNLOAD_SIZE_H
#define VANTREL_CLIENT_APP_DOWNLOAD_SIZE_H

#include <pugixml.hpp>
#include <string>

// Sums the sizes of the files named by the "file_ref" children of appVersion
// (an "app_version" element of client_state.xml, possibly null) in the
// result's project directory, and records
// "{project};{app}|{friendly name};{total}" under the application's name.
// Nothing is recorded when the total is 0: the failure is logged and the next
// call measures again. An application already recorded is left alone.
void recordAppDownloadSize(const pugi::xml_node& appVersion, const std::string& appName,
                           const std::string& resultName, const std::string& projectName);

#endif
