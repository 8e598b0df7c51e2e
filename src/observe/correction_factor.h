// How much of a cycle each executing task is credited with when the tasks
// together claim more processors than the host has.
#ifndef VANTREL_OBSERVE_CORRECTION_FACTOR_H
#define VANTREL_OBSERVE_CORRECTION_FACTOR_H

// Computes correctionFactor from the CPU load of the last active-task pass
// (cpuLoadSum) and the host's logical processors: 1, or the host's count over
// the whole processors claimed when those are more.
void computeCorrectionFactor();

#endif
