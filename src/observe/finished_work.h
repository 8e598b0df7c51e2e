// Accounting of results that have left the client's active list.
#ifndef VANTREL_OBSERVE_FINISHED_WORK_H
#define VANTREL_OBSERVE_FINISHED_WORK_H

#include <string>

// Writes the records of every identified result no longer active, and erases it.
void accountFinishedWork();

// Completes what the client's final state tells about one result. 0 when the
// client state was available (whether or not it held the result), -1 when not.
[[nodiscard]] int completeFinishedResult(std::string resultName);

#endif
