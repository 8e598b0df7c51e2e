#ifndef VANTREL_OBSERVE_NEW_WORK_H
#define VANTREL_OBSERVE_NEW_WORK_H

// Counts the work received since lastNewWu and writes the "New_wu" records.
// Returns 0 when the client answered, non-zero otherwise.
[[nodiscard]] int detectNewWork();

#endif
