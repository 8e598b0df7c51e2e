#ifndef VANTREL_RUN_STARTUP_H
#define VANTREL_RUN_STARTUP_H

#include <string>

// The whole task from process entry: options, BOINC runtime, paths, result
// file and header records, resumption, then the cycle loop or straight the
// final phase. Ends the process (boinc_finish, or exit on a start-up failure).
[[noreturn]] void runTask(int argc, char** argv);

// The client's data directory, found from the slot the task runs in. The
// slot is {data}/slots/{n}, so when the working directory cannot be read (it
// was removed, or a parent denies access) the failure is logged and the data
// directory is "../..": every path built on it stays relative to the slot
// and reaches the same files.
std::string clientDataDirectory();

// Writes the three header records to the result file (no flush).
void writeHeaderRecords();

#endif
