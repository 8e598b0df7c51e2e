// The host stage: identity, processor and display adapter records, and the
// GPU records.
#ifndef VANTREL_HOST_HOST_RECORDS_H
#define VANTREL_HOST_HOST_RECORDS_H

// Sets the host values (hostValues()) once, writes the host records. Returns true
// when, outside test mode, the host id is 0: the cycle then ends at once.
[[nodiscard]] bool runHostStage();

#endif
