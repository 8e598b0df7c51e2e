#include "run/parameters.h"

#include <cstdlib>
#include <cstring>

namespace {
// Tries one option at position *i; on a match the value is read from the next
// argument and *i moves onto it, so that the later options are tried on the
// value (which, being no option, matches none of them).
bool takeOption(int argc, const char* const* argv, int* i, const char* option, const char** value) {
  if (*i >= argc || std::strcmp(argv[*i], option) != 0) return false;
  if (*i + 1 >= argc) return false;  // nothing left to read as its value
  ++*i;
  *value = argv[*i];
  return true;
}
}  // namespace

void parseOptions(int argc, const char* const* argv, RunParameters& params) {
  for (int i = 0; i < argc; ++i) {
    const char* value = nullptr;
    if (takeOption(argc, argv, &i, "-p", &value)) params.guiRpcPort = std::atoi(value);
    if (takeOption(argc, argv, &i, "-c", &value)) params.cycleLength = std::atoi(value);
    if (takeOption(argc, argv, &i, "-n", &value)) params.cycleCount = std::atoi(value);
    if (takeOption(argc, argv, &i, "-g", &value)) params.creditPerCycle = std::atof(value);
    if (takeOption(argc, argv, &i, "-t", &value)) {
      params.clientDataDir = value;
      params.testMode = true;
    }
  }
}

std::string findDataDirectory(const std::string& workingDirectory) {
  std::string path = workingDirectory;
  for (int cut = 0; cut < 2; ++cut) {
    std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos) path.erase(slash);
  }
  return path;
}

std::string projectCachePath(const char* projectDir, const char* resolvedResultPath) {
  const std::size_t field = sizeof APP_INIT_DATA::project_dir;
  if (std::strlen(projectDir) < field - 1) return std::string(projectDir) + "/cache";
  std::string linked = resolvedResultPath;
  std::string::size_type slash = linked.rfind('/');
  if (slash == std::string::npos) return std::string(projectDir) + "/cache";
  return linked.substr(0, slash) + "/cache";
}
