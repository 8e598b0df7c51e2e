// The active-task pass of a cycle.
#ifndef VANTREL_OBSERVE_ACTIVE_TASKS_H
#define VANTREL_OBSERVE_ACTIVE_TASKS_H

// Asks the client for its active results and records them. Returns false when
// that request failed (the cycle then skips the finished-work pass).
[[nodiscard]] bool sampleActiveTasks();

#endif
