// The checkpoint and cache files as the product reads them back at start-up
// (loadCheckpoint, loadCache), to check that a kill never leaves a mixture of
// two saves or a cut file.
#ifndef VANTREL_TESTS_CAMPAIGN_STATE_FILE_CHECK_H
#define VANTREL_TESTS_CAMPAIGN_STATE_FILE_CHECK_H

#include <string>

struct CheckpointView {
  bool present = false;
  std::string fault;  // empty when the file is one complete save
  int cycleCounter = 0;
  long long cycleStartTime = 0;
};

// Reads the checkpoint at path through loadCheckpoint. A complete save is
// three decimal lines, and loading it gives back exactly those values.
CheckpointView viewCheckpoint(const std::string& path);

// Empty when the cache at path is absent or one complete save: loading it
// through loadCache and saving the loaded state again gives the same bytes,
// with its single "Last_new_wu" line. Otherwise what is wrong.
std::string cacheFault(const std::string& path);

#endif
