#include "run/cycle_loop.h"

void runCycleLoop() {}
