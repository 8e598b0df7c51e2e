// The host stage: identity, processor and display adapter records, and the
// GPU records; and the per-cycle correction factor.
#ifndef VANTREL_HOST_HOST_RECORDS_H
#define VANTREL_HOST_HOST_RECORDS_H

// Processor counts set by the host stage: the client's count (p_ncpus of the
// init data) and the system's logical processors. 5 and 4 in test mode.
extern int clientCpuCount;
extern int hostCpuCount;

// Where the host stage finds the display adapters; tests point it at a fake
// sysfs tree.
extern const char* displayAdapterRoot;

// Sets processorModel and hostIdSeen, writes the host records. Returns true
// when, outside test mode, the host id is 0: the cycle then ends at once.
bool runHostStage();

// Computes correctionFactor from the CPU load of the last active-task pass.
void computeCorrectionFactor();

#endif
