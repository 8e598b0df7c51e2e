// The stages the cycle loop and the final phase call, gathered so that tests
// of the schedule can stand in for them (to count calls or to let time pass).
// They point at the real stages unless a test replaces them.
#ifndef VANTREL_RUN_CYCLE_STAGES_H
#define VANTREL_RUN_CYCLE_STAGES_H

#include <string>

struct CycleStages {
  bool (*hostStage)();  // true: host id 0 outside test mode, the cycle ends
                        // (called every cycle; the stage gates itself)
  void (*correctionFactor)();
  bool (*sampleActiveTasks)();  // false: the active-results request failed
  void (*accountFinishedWork)();
  int (*completeFinishedResult)(std::string resultName);
  int (*detectNewWork)();
};

// The process's one instance (held by the run control).
CycleStages& cycleStages();

// The real stages.
CycleStages realCycleStages();

#endif
