/*
 * Reads result files, prints what is wrong with them to stderr and sums it up in an exit code.
 * checkEach goes through the whole list even after a failure and sets flags, several of which can
 * hold at once; checkFiles and validateOutputFiles then rank the same flags differently.
 */
#include "records/reading/check.h"

#include <cstdio>

#include "records/reading/exit_codes.h"

void reportProblems(const std::string& path, const ResultFile& file) {
  for (const Problem& problem : file.problems) {
    std::fprintf(stderr, "%s:%ld: %s\n", path.c_str(), problem.line, problem.reason.c_str());
  }
  // The count can exceed the problems kept: with 250 counted and 100 kept, the last line says 150
  // more.
  if (file.problemCount > file.problems.size()) {
    std::fprintf(stderr, "%s: %zu more problems\n", path.c_str(),
                 file.problemCount - file.problems.size());
  }
}

namespace {

struct Verdicts {
  bool malformed = false;
  bool missing = false;
  bool unavailable = false;
};

Verdicts checkEach(const std::vector<std::string>& paths) {
  Verdicts verdicts;
  for (const std::string& path : paths) {
    ResultFile file;
    std::string error;
    int status = readResultFile(path, file, error);
    if (status == kReadMissing) {
      std::fprintf(stderr, "%s: missing: %s\n", path.c_str(), error.c_str());
      verdicts.missing = true;
      continue;
    }
    if (status == kReadUnavailable) {
      std::fprintf(stderr, "%s: cannot be read now: %s\n", path.c_str(), error.c_str());
      verdicts.unavailable = true;
      continue;
    }
    reportProblems(path, file);
    verdicts.malformed = verdicts.malformed || file.problemCount > 0;
  }
  return verdicts;
}

}  // namespace

int checkFiles(const std::vector<std::string>& paths) {
  Verdicts verdicts = checkEach(paths);
  // Missing or unreadable files outrank malformed ones here, so one missing and one malformed file
  // give kExitTransient, where validateOutputFiles gives kExitMalformed. An empty list gives
  // kExitOk.
  if (verdicts.unavailable || verdicts.missing) return kExitTransient;
  return verdicts.malformed ? kExitMalformed : kExitOk;
}

int validateOutputFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) {
    std::fprintf(stderr, "vantrel-validator: no output file given\n");
    return kExitUsage;
  }
  Verdicts verdicts = checkEach(paths);
  // A bad or missing file condemns the result whatever the others hold; only
  // a result with nothing wrong but a file unreadable now is worth a retry.
  if (verdicts.malformed || verdicts.missing) return kExitMalformed;
  return verdicts.unavailable ? kExitTransient : kExitOk;
}
