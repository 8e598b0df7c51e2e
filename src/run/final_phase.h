#ifndef VANTREL_RUN_FINAL_PHASE_H
#define VANTREL_RUN_FINAL_PHASE_H

// Closing records, pruned and saved state, then boinc_finish(0).
[[noreturn]] void runFinalPhase();

#endif
