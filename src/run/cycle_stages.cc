/*
 * Fills the table of stages with the functions that do the real work; none is called here.
 */
#include "run/cycle_stages.h"

#include "host/host_records.h"
#include "observe/active_tasks.h"
#include "observe/correction_factor.h"
#include "observe/finished_work.h"
#include "observe/new_work.h"

CycleStages realCycleStages() {
  // The pointers start out unset, so a stage added to CycleStages needs its line below.
  CycleStages stages;
  stages.hostStage = runHostStage;
  stages.correctionFactor = computeCorrectionFactor;
  stages.sampleActiveTasks = sampleActiveTasks;
  stages.accountFinishedWork = accountFinishedWork;
  stages.completeFinishedResult = completeFinishedResult;
  stages.detectNewWork = detectNewWork;
  return stages;
}
