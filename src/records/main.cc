// vantrel-records: the project side of Vantrel's result files.
//
//   vantrel-records check FILE...
//   vantrel-records load DATABASE RESULT_NAME FILE...
//   vantrel-records load DATABASE --batch LIST      (LIST: "RESULT_NAME FILE"
//                                                   lines; "-" for stdin)
//   vantrel-records load DATABASE --error N WU_NAME WU_ID BATCH_ID
//   vantrel-records --error N WU_NAME WU_ID BATCH_ID
//   vantrel-records migrate DATABASE
//   vantrel-records report DATABASE OUT.html [--host ID] [--project NAME]
//                          [--app NAME] [--from TIME] [--to TIME]
//
// DATABASE is a SQLite file, or a postgresql:// URL. The "--error" form
// without a database takes it as the daemons' programs do (daemon_config.h).
// BOINC's daemons run vantrel-validator and vantrel-assimilator, not this
// program (daemon_commands.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/daemons/daemon_config.h"
#include "records/database/load.h"
#include "records/reading/check.h"
#include "records/reading/exit_codes.h"
#include "records/report/report.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vantrel-records check FILE...\n"
               "       vantrel-records load DATABASE RESULT_NAME FILE...\n"
               "       vantrel-records load DATABASE --batch LIST"
               "  (LIST: lines \"RESULT_NAME FILE\", - for stdin)\n"
               "       vantrel-records load DATABASE --error N WU_NAME WU_ID BATCH_ID\n"
               "       vantrel-records --error N WU_NAME WU_ID BATCH_ID"
               "  (database from VANTREL_RECORDS_DATABASE or ../vantrel-records.conf)\n"
               "       vantrel-records migrate DATABASE\n"
               "       vantrel-records report DATABASE OUT.html [--host ID] [--project NAME]"
               " [--app NAME]\n"
               "                              [--from TIME] [--to TIME]"
               "  (TIME: Unix seconds or YYYY-MM-DD[THH:MM[:SS]Z], UTC)\n"
               "DATABASE: a SQLite file, or a postgresql:// URL\n");
  return kExitUsage;
}

bool parseInteger(const char* text, int64_t& value) {
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno == ERANGE) return false;
  value = parsed;
  return true;
}

// args: N WU_NAME WU_ID BATCH_ID
int errorForm(const std::string& database, const std::vector<std::string>& args) {
  ErrorReport report;
  if (args.size() != 4 || !parseInteger(args[0].c_str(), report.errorMask) ||
      !parseInteger(args[2].c_str(), report.wuId) ||
      !parseInteger(args[3].c_str(), report.batchId)) {
    return usage();
  }
  report.wuName = args[1];
  return recordError(database, report);
}

// The list is the administrator's, read whole before the first load.
int batchForm(const std::string& database, const std::string& list) {
  std::FILE* in = list == "-" ? stdin : std::fopen(list.c_str(), "r");
  if (in == nullptr) {
    std::fprintf(stderr, "vantrel-records: %s: cannot be opened\n", list.c_str());
    return kExitUsage;
  }
  std::vector<BatchEntry> entries;
  std::string error;
  bool read = readBatchList(in, entries, error);
  if (in != stdin) std::fclose(in);
  if (!read) {
    std::fprintf(stderr, "vantrel-records: %s: %s\n", list.c_str(), error.c_str());
    return kExitUsage;
  }
  return loadBatch(database, entries);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "check") {
    return checkFiles({args.begin() + 1, args.end()});
  }
  if (args.size() >= 3 && args[0] == "load" && args[2] == "--error") {
    return errorForm(args[1], {args.begin() + 3, args.end()});
  }
  if (args.size() == 4 && args[0] == "load" && args[2] == "--batch") {
    return batchForm(args[1], args[3]);
  }
  if (args.size() >= 4 && args[0] == "load") {
    return loadResult(args[1], args[2], {args.begin() + 3, args.end()});
  }
  if (!args.empty() && args[0] == "report") {
    ReportRequest request;
    std::string error;
    if (!parseReportArguments({args.begin() + 1, args.end()}, request, error)) {
      std::fprintf(stderr, "vantrel-records: %s\n", error.c_str());
      return usage();
    }
    return writeReport(request);
  }
  if (args.size() == 2 && args[0] == "migrate") return migrateDatabase(args[1]);
  if (!args.empty() && args[0] == "--error") {
    std::string database;
    int code = findDatabase(database);
    return code == kExitOk ? errorForm(database, {args.begin() + 1, args.end()}) : code;
  }
  return usage();
}
