// The cache file's text: one tab-separated line per map entry, list element
// and lastNewWu, in a fixed order of sections. Caches written by any earlier
// version of the application stay readable, so the format never changes.
#ifndef VANTREL_STATE_CACHE_TEXT_H
#define VANTREL_STATE_CACHE_TEXT_H

#include <string>

#include "state/collection_state.h"

// The whole cache for the project-scope members of state.
std::string cacheText(const CollectionState& state);

// Applies one line of a cache file (with or without its line feed) to state.
// Malformed lines and unknown key names are ignored; a map entry already
// present is overwritten.
void readCacheLine(const std::string& line, CollectionState* state);

#endif
