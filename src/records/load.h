// vantrel-records load: the assimilator's command.
#ifndef VANTREL_RECORDS_LOAD_H
#define VANTREL_RECORDS_LOAD_H

#include <string>
#include <vector>

#include "records/load_request.h"

// Reads every file first: a file that cannot be read now gives
// kExitTransient, a malformed one kExitMalformed with its problems on stderr,
// and then nothing of the result is loaded. Otherwise loads the result into
// database (a SQLite path or a postgresql:// URL) and returns an ExitCode.
int loadResult(const std::string& database, const std::string& resultName,
               const std::vector<std::string>& paths);

// Records the error of a work unit that has no canonical result.
int recordError(const std::string& database, const ErrorReport& report);

#endif
