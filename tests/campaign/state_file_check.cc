/*
 * Reads a saved file twice, as raw text and through the product's own loader, and reports a fault
 * when the two disagree. An absent file is no fault. Both checks load into the process-wide
 * collection state and leave the loaded values there, so a test that needs its own state must set
 * it again afterwards.
 */
#include "state_file_check.h"

#include <cstdio>
#include <regex>

#include "state/cache_text.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "support/scratch_dir.h"

CheckpointView viewCheckpoint(const std::string& path) {
  CheckpointView view;
  if (!fileExists(path)) return view;
  view.present = true;
  std::string text = readFile(path);
  std::smatch match;
  if (!std::regex_match(text, match, std::regex(R"((-?\d+)\n(-?\d+)\n(-?\d+)\n)"))) {
    view.fault = "not three decimal lines: [" + text + "]";
    return view;
  }
  collectionState() = CollectionState();
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    view.fault = "cannot be opened";
    return view;
  }
  loadCheckpoint(file);
  std::fclose(file);
  view.cycleCounter = collectionState().CycleCounter;
  view.cycleStartTime = collectionState().cycleStartTime;
  // Compared as text, so the spelling counts too: "007" passes the pattern above but can never
  // equal the text of a loaded number.
  if (std::to_string(collectionState().CycleCounter) != match[1].str() ||
      std::to_string(collectionState().cycleStartTime) != match[2].str() ||
      std::to_string(collectionState().runStartTime) != match[3].str()) {
    view.fault = "loads other values than it holds: [" + text + "]";
  }
  return view;
}

std::string cacheFault(const std::string& path) {
  if (!fileExists(path)) return "";
  std::string text = readFile(path);
  collectionState() = CollectionState();
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return "cannot be opened";
  loadCache(file);
  std::fclose(file);
  size_t newWuLines = 0;
  for (size_t at = 0; (at = text.find("Last_new_wu\t", at)) != std::string::npos; ++at) {
    // Only a hit at the start of a line counts. An empty file gives 0 lines and so is a fault,
    // unlike an absent one.
    if (at == 0 || text[at - 1] == '\n') ++newWuLines;
  }
  if (newWuLines != 1) {
    return std::to_string(newWuLines) + " Last_new_wu lines in [" + text + "]";
  }
  std::string again = cacheText(collectionState());
  if (again != text) return "does not load whole: [" + text + "] saves again as [" + again + "]";
  return "";
}
