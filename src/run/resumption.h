// The three steps that make a restarted task differ from a fresh one.
#ifndef VANTREL_RUN_RESUMPTION_H
#define VANTREL_RUN_RESUMPTION_H

#include <cstdio>

// Resumed task only: the task-scope members from the open checkpoint file.
void restoreCheckpoint(FILE* checkpoint);

// Every task: the project-scope members from the cache file, and the run times.
void restoreCache();

// After the header records. True when the task goes straight to the final
// phase instead of the cycle loop.
[[nodiscard]] bool settle();

#endif
