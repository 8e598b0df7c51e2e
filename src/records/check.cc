/*
 * Reads each result file, prints its problems to stderr and folds the outcomes into one exit code.
 */
#include "records/check.h"

#include <cstdio>

#include "records/exit_codes.h"

void reportProblems(const std::string& path, const ResultFile& file) {
  for (const Problem& problem : file.problems) {
    std::fprintf(stderr, "%s:%ld: %s\n", path.c_str(), problem.line, problem.reason.c_str());
  }
  // The count can exceed the problems kept: 120 counted with 100 kept prints "20 more problems".
  if (file.problemCount > file.problems.size()) {
    std::fprintf(stderr, "%s: %zu more problems\n", path.c_str(),
                 file.problemCount - file.problems.size());
  }
}

int checkFiles(const std::vector<std::string>& paths) {
  bool malformed = false;
  bool unavailable = false;
  for (const std::string& path : paths) {
    ResultFile file;
    std::string error;
    int status = readResultFile(path, file, error);
    if (status == kReadUnavailable) {
      std::fprintf(stderr, "%s: cannot be read now: %s\n", path.c_str(), error.c_str());
      unavailable = true;
      // An unreadable file does not end the loop, so problems in the later files are still
      // printed.
      continue;
    }
    reportProblems(path, file);
    malformed = malformed || file.problemCount > 0;
  }
  if (unavailable) return kExitTransient;
  return malformed ? kExitMalformed : kExitOk;
}
