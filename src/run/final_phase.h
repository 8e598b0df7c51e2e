#ifndef VANTREL_RUN_FINAL_PHASE_H
#define VANTREL_RUN_FINAL_PHASE_H

// The closing records, the pruned and saved state, and the last flush.
void closeRun();

// closeRun, then boinc_finish(0): the client sees the task finished.
[[noreturn]] void runFinalPhase();

#endif
