// Whether the run should go on for one more cycle, asked of the client.
#ifndef VANTREL_RUN_STATUS_CHECK_H
#define VANTREL_RUN_STATUS_CHECK_H

// After the last cycle: network suspended, or a single entry in runMap (only
// Vantrel's own task executed), adds one cycle. An unreachable client adds none.
void endOfRunStatusCheck();

// At start-up of a task that completed its cycles: network suspended, or an
// unreachable client, adds one cycle.
void startupStatusCheck();

#endif
