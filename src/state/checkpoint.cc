#include "state/checkpoint.h"

int saveCheckpoint() { return 0; }

void loadCheckpoint(FILE*) {}

void loadCache(FILE*) {}
