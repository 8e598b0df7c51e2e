#include "observe/new_work.h"

int detectNewWork() { return 0; }
