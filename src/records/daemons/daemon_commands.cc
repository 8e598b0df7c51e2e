#include "records/daemons/daemon_commands.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "records/daemons/daemon_config.h"
#include "records/database/load.h"
#include "records/reading/check.h"
#include "records/reading/exit_codes.h"

namespace {

bool parseId(const std::string& text, int64_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return false;
  value = parsed;
  return true;
}

// Masks are printed by the daemon with "%d": negative is possible.
bool parseMask(const std::string& text, int64_t& value) {
  if (!text.empty() && text[0] == '-') {
    if (!parseId(text.substr(1), value)) return false;
    value = -value;
    return true;
  }
  return parseId(text, value);
}

int usage() {
  std::fprintf(stderr,
               "usage: vantrel-assimilator WU_ID PATH...\n"
               "       vantrel-assimilator --error MASK WU_NAME WU_ID BATCH\n"
               "       vantrel-assimilator --error MASK WU_ID\n"
               "(run by BOINC's script_assimilator; the database comes from %s or %s)\n",
               kDatabaseVariable, kConfigurationPath);
  return kExitUsage;
}

int assimilateError(const std::vector<std::string>& args) {
  ErrorReport report;
  bool parsed = false;
  if (args.size() == 5) {
    report.wuName = args[2];
    parsed = parseMask(args[1], report.errorMask) && parseId(args[3], report.wuId) &&
             parseMask(args[4], report.batchId);
  } else if (args.size() == 3) {
    parsed = parseMask(args[1], report.errorMask) && parseId(args[2], report.wuId);
  }
  if (!parsed) return usage();
  std::string database;
  int code = findDatabase(database);
  return code == kExitOk ? recordError(database, report) : code;
}

// Where a last "_" followed by decimal digits only begins in name, or npos.
size_t digitSuffix(const std::string& name, const char* mark) {
  size_t at = name.rfind(mark);
  size_t digits = at == std::string::npos ? at : at + std::char_traits<char>::length(mark);
  if (at == std::string::npos || at == 0 || digits == name.size() ||
      name.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::string::npos;
  }
  return at;
}

}  // namespace

std::string resultNameOfUpload(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t index = digitSuffix(name, "_");
  if (index == std::string::npos) return name;
  std::string result = name.substr(0, index);
  // Server release 1.6 puts a random number between the result's name and
  // the index (RESULTNAME_rRANDOM_I). A result's name itself ends in "_N"
  // (its number within the work unit), which tells the two apart.
  size_t random = digitSuffix(result, "_r");
  if (random != std::string::npos &&
      digitSuffix(result.substr(0, random), "_") != std::string::npos) {
    result.resize(random);
  }
  return result;
}

int runValidator(const std::vector<std::string>& args) { return validateOutputFiles(args); }

int runAssimilator(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "--error") return assimilateError(args);
  int64_t wuId = 0;
  if (args.size() < 2 || !parseId(args[0], wuId)) return usage();
  std::vector<std::string> paths(args.begin() + 1, args.end());
  std::string resultName = resultNameOfUpload(paths.front());
  std::string database;
  int code = findDatabase(database);
  if (code != kExitOk) return code;
  for (const std::string& path : paths) {
    if (resultNameOfUpload(path) != resultName) {
      // Never seen from BOINC, which names every output file after its
      // result; kept as the result's verdict rather than stopping the daemon.
      Rejection rejection{resultName, wuId, path, 0, "a file of another result", 1};
      std::fprintf(stderr, "vantrel-assimilator: result %s rejected: %s: %s\n", resultName.c_str(),
                   path.c_str(), rejection.reason.c_str());
      return rejectResult(database, rejection);
    }
  }
  return assimilateResult(database, resultName, wuId, paths);
}
