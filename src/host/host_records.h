// The host stage: identity, processor and display adapter records, and the
// GPU records; and the per-cycle correction factor.
#ifndef VANTREL_HOST_HOST_RECORDS_H
#define VANTREL_HOST_HOST_RECORDS_H

// Sets processorModel and hostIdSeen, writes the host records. Returns true
// when, outside test mode, the host id is 0: the cycle then ends at once.
bool runHostStage();

// Computes correctionFactor from the CPU load of the last active-task pass.
void computeCorrectionFactor();

#endif
