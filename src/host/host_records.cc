#include "host/host_records.h"

bool runHostStage() { return false; }

void computeCorrectionFactor() {}
