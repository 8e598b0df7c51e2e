#include "observe/finished_work.h"

void accountFinishedWork() {}

int completeFinishedResult(std::string) { return 0; }
