// The one way tests put the application's process-wide values back as a new
// process has them: every record the process holds is replaced by a new one
// (run/process_records.h) and the parsed client state is discarded. The
// result file is left as it is (harnesses open their own).
#ifndef VANTREL_TESTS_SUPPORT_PROCESS_RESET_H
#define VANTREL_TESTS_SUPPORT_PROCESS_RESET_H

// One difference from a new process: the GUI RPC port is a loopback port on
// which nothing listens, never the standard 31416, where the machine's own
// BOINC client may answer. Tests that want a client set the port after this.
void resetProcessState();

#endif
