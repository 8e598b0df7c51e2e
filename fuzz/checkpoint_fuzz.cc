// loadCheckpoint over arbitrary files: any bytes give three values, and the
// same bytes always give the same values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"

namespace {

std::string loadedValues(const std::uint8_t* data, std::size_t size) {
  resetForInput();
  std::FILE* input = inputFile(data, size);
  if (input == nullptr) return std::string();
  loadCheckpoint(input);
  std::fclose(input);
  return std::to_string(collectionState().CycleCounter) + " " +
         std::to_string(collectionState().cycleStartTime) + " " +
         std::to_string(collectionState().runStartTime);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string first = loadedValues(data, size);
  std::string second = loadedValues(data, size);
  if (first != second) fuzzFailure("one checkpoint, two readings", first + " / " + second);
  return 0;
}
