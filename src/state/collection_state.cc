#include "state/collection_state.h"

CollectionState collectionState;

void pruneFileMap() {}
