// The host stage: identity, processor and display adapter records, and the
// GPU records.
#ifndef VANTREL_HOST_HOST_RECORDS_H
#define VANTREL_HOST_HOST_RECORDS_H

// Where the host stage finds the display adapters; tests point it at a fake
// sysfs tree.
extern const char* displayAdapterRoot;

// Sets processorModel and hostIdSeen, writes the host records. Returns true
// when, outside test mode, the host id is 0: the cycle then ends at once.
bool runHostStage();

#endif
