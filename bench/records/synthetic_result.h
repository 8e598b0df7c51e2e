// A result file as a long Vantrel run writes it, made up: header, cycles,
// host records, tasks identified in the first cycle and accounted with their
// three series when they finish, the final phase's records. Shaped after real
// files (tests/data/records), sized by the plan.
#ifndef VANTREL_BENCH_RECORDS_SYNTHETIC_RESULT_H
#define VANTREL_BENCH_RECORDS_SYNTHETIC_RESULT_H

#include <string>

struct SyntheticPlan {
  int cycles = 180;
  int tasks = 16;
  int samples = 1000;      // per series of each task
  int restartAtCycle = 0;  // a second process start before this cycle, 0: none
  long long hostId = 123456;
  long long start = 1700000000;  // Unix time of the first cycle
};

std::string syntheticResultFile(const SyntheticPlan& plan);

#endif
