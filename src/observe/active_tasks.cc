#include "observe/active_tasks.h"


bool sampleActiveTasks() { return false; }
