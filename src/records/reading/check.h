// vantrel-records check FILE... and the validator program: the syntax check
// of a result's files.
#ifndef VANTREL_RECORDS_CHECK_H
#define VANTREL_RECORDS_CHECK_H

#include <string>
#include <vector>

#include "records/reading/reader.h"

// Writes one "file:line: reason" line per problem of file to stderr.
void reportProblems(const std::string& path, const ResultFile& file);

// kExitOk when every file is well formed, kExitTransient when one cannot be
// read now or is missing (whatever the others hold), kExitMalformed otherwise.
int checkFiles(const std::vector<std::string>& paths);

// The verdict on a result's output files as BOINC's script_validator takes
// it: kExitOk valid; kExitMalformed when a file is malformed or missing (an
// upload that is not on the server will not come back); kExitTransient only
// when every file that could be read is well formed and one cannot be read
// now; kExitUsage without a file.
int validateOutputFiles(const std::vector<std::string>& paths);

#endif
