// The client-state lookups over arbitrary client_state.xml documents: the
// file is loaded as a cycle loads it, then every lookup is asked for the names
// the document itself holds (so that they match) and for names it cannot hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <pugixml.hpp>
#include <string>

#include "client/client_state.h"
#include "fuzz_support.h"
#include "observe/app_download_size.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_rpc_server.h"
#include "support/scratch_dir.h"

namespace {

struct Names {
  std::string masterUrl;
  std::string workUnit;
  std::string app;
  std::string versionApp;
  int versionNum = 0;
};

// The first of each kind of entry, read with the document's own parser so
// that the lookups are asked what they should find.
Names namesIn(const std::string& text) {
  Names names;
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size())) return names;
  pugi::xml_node root = document.child("client_state");
  names.masterUrl = root.child("project").child_value("master_url");
  names.workUnit = root.child("workunit").child_value("name");
  names.app = root.child("app").child_value("name");
  pugi::xml_node version = root.child("app_version");
  names.versionApp = version.child_value("app_name");
  names.versionNum = version.child("version_num").text().as_int();
  return names;
}

void lookUp(const Names& names) {
  const std::string resultName = "fuzz_result_0";
  std::string projectName, hostId, appName, friendlyName, platformName;
  lookupProjectName(names.masterUrl, projectName);
  lookupNonCpuIntensive(names.masterUrl);
  lookupHostId(names.masterUrl, hostId);
  lookupAppName(names.workUnit, appName);
  lookupUserFriendlyName(names.app, friendlyName);
  lookupAppVersion(names.versionApp, names.versionNum, platformName);
  recordAppDownloadSize(names.versionApp, std::to_string(names.versionNum), resultName,
                        projectName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Nothing listens on the RPC port: a document that does not parse leaves
  // the pass without a client state, as with a client that is not running.
  static const int closedPort = unusedLoopbackPort();
  const std::string& dataDir = fuzzScratchDir();
  std::string text(reinterpret_cast<const char*>(data), size);

  resetForInput();
  runParams().testMode = true;
  runParams().guiRpcPort = closedPort;
  runParams().clientDataDir = dataDir;
  // A new file each time: rewriting one in place makes some file systems
  // flush it to the disk on close, which would cost more than the input.
  std::remove((dataDir + "/client_state.xml").c_str());
  writeFile(dataDir + "/client_state.xml", text);
  // The application's files are looked for in the project directory.
  collectionState().dirMap["fuzz_result_0"] = dataDir;

  discardClientState();
  if (!loadClientState()) return 0;
  Names names = namesIn(text);
  lookUp(names);
  lookUp(Names{"'\"]) | //*[", "\xff\xfe", "", "<app>", -1});
  return 0;
}
