#include "observe/directories.h"

#include <url.h>

#include <algorithm>
#include <vector>

#include "output/numbers.h"
#include "platform/platform.h"
#include "state/process.h"

std::string projectDirectory(const std::string& masterUrl) {
  // The library reads out[strlen(out) - 1] unchecked, so a URL that escapes to
  // nothing (only a scheme) must not reach it.
  std::string::size_type scheme = masterUrl.find("://");
  std::string rest = scheme == std::string::npos ? masterUrl : masterUrl.substr(scheme + 3);
  std::string name;
  if (!rest.empty()) {
    std::vector<char> in(masterUrl.begin(), masterUrl.end());
    in.push_back('\0');
    std::vector<char> out(std::max<size_t>(in.size() * 3, 256), '\0');
    escape_project_url(in.data(), out.data());
    name = out.data();
  }
  return runParams().clientDataDir + "/projects/" + name;
}

bool slotDirectorySize(const std::string& slotText, std::string& kibText) {
  std::string directory;
  if (platform::currentDirectory(&directory) != 0) return false;
  std::string::size_type slash = directory.rfind('/');
  if (slash == std::string::npos) return false;
  std::string slot = directory.substr(0, slash) + "/" + slotText;

  // An unreadable or missing directory counts as empty.
  double bytes = 0;
  platform::directorySize(slot.c_str(), &bytes);
  kibText = shortDecimalText(bytes * 0.0009765625);
  return true;
}
