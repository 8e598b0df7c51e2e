#include "run/resumption.h"

void restoreCheckpoint(FILE*) {}

void restoreCache() {}

bool settle() { return false; }
