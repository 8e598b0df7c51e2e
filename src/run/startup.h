#ifndef VANTREL_RUN_STARTUP_H
#define VANTREL_RUN_STARTUP_H

// The whole task from process entry: options, BOINC runtime, paths, result
// file and header records, resumption, then the cycle loop or straight the
// final phase. Ends the process (boinc_finish, or exit on a start-up failure).
[[noreturn]] void runTask(int argc, char** argv);

// Writes the three header records to the result file (no flush).
void writeHeaderRecords();

#endif
