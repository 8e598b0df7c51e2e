#ifndef VANTREL_RUN_CYCLE_LOOP_H
#define VANTREL_RUN_CYCLE_LOOP_H

// Runs collection cycles, one every cycleLength seconds after the previous
// start, until CycleCounter reaches cycleCount and the end-of-run check adds
// no cycle; returns when the final phase is due.
void runCycleLoop();

// Between cycles: sweeps the output files of known results once a second
// until about one second before the next cycle is due.
void pollFinishedResults();

// One cycle as the loop runs it, from its new start time to the saved state,
// without the poll after it. False when the host stage found host id 0 and the
// cycle ended early. For measurements of a single cycle.
[[nodiscard]] bool runOneCycle();

#endif
