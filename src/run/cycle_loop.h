#ifndef VANTREL_RUN_CYCLE_LOOP_H
#define VANTREL_RUN_CYCLE_LOOP_H

// Runs collection cycles until the cycle count is reached and the end-of-run
// check adds none; returns when the final phase is due.
void runCycleLoop();

#endif
