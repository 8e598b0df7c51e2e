// Saving and loading the collection state: the three task-scope integers in
// the slot's "checkpoint", the project-scope members in the cache file.
#ifndef VANTREL_STATE_CHECKPOINT_H
#define VANTREL_STATE_CHECKPOINT_H

#include <cstdio>

// Saves both files. Returns 0, 1 when a file cannot be written, or the
// system error number of a failed rename.
int saveCheckpoint();

// Read an already opened file into collectionState; never fail.
void loadCheckpoint(FILE* checkpoint);
void loadCache(FILE* cache);

#endif
