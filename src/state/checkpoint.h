// Saving and loading the collection state: the three task-scope integers in
// the slot's "checkpoint", the project-scope members in the cache file.
#ifndef VANTREL_STATE_CHECKPOINT_H
#define VANTREL_STATE_CHECKPOINT_H

#include <cstdio>
#include <string>

// Saves both files: the checkpoint, then the cache. Returns 0, or the system
// error number of the first step that failed (writing a scratch file or
// renaming it), for the caller's message.
//
// Each file is written whole under a scratch name, flushed to the disk and
// renamed over the previous one, so a process killed at any moment (the BOINC
// client ends tasks without warning) leaves each file in its previous or its
// new version. The checkpoint is replaced first; after a failure of either
// file the cache keeps its previous content.
[[nodiscard]] int saveCheckpoint();

// Read an already opened file into collectionState; never fail.
//
// The checkpoint's three lines set CycleCounter, cycleStartTime and
// runStartTime; a member whose line is missing (a short or empty file) is set
// to 0, so such a file resumes nothing and the task starts afresh.
void loadCheckpoint(FILE* checkpoint);
void loadCache(FILE* cache);

// The scratch file a save writes before renaming it over the cache: beside the
// cache, so the rename stays on one file system, and named after the process,
// so two tasks saving the same project's cache never write the same file.
std::string cacheTemporaryPath(const std::string& cachePath);

// Removes the scratch files that saves of the cache at cachePath left behind
// when their process was killed before the rename (the BOINC client ends
// tasks at any moment); a scratch file whose process still runs is another
// task's save in progress and stays. Run at start-up, before the cache is
// read, so that kills never pile up copies of the cache in the project's
// directory.
void removeStaleCacheTemporaries(const std::string& cachePath);

#endif
