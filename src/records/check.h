// vantrel-records check FILE...: the syntax check of script_validator.
#ifndef VANTREL_RECORDS_CHECK_H
#define VANTREL_RECORDS_CHECK_H

#include <string>
#include <vector>

#include "records/reader.h"

// Writes one "file:line: reason" line per problem of file to stderr.
void reportProblems(const std::string& path, const ResultFile& file);

// kExitOk when every file is well formed, kExitTransient when one cannot be
// read now (whatever the others hold), kExitMalformed otherwise.
int checkFiles(const std::vector<std::string>& paths);

#endif
