// loadCache over arbitrary files. Beyond surviving any bytes, a cache the
// application wrote must read back as the state it was written from: the text
// saved from whatever was loaded, loaded again, saves the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "state/cache_text.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"

namespace {

std::string loadedCacheText(std::FILE* file) {
  resetForInput();
  loadCache(file);
  std::fclose(file);
  return cacheText(collectionState());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* input = inputFile(data, size);
  if (input == nullptr) return 0;
  std::string saved = loadedCacheText(input);

  std::FILE* again = inputFile(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size());
  if (again == nullptr) return 0;
  std::string savedAgain = loadedCacheText(again);
  if (savedAgain != saved)
    fuzzFailure("a saved cache reloads differently", saved + "\n--\n" + savedAgain);
  return 0;
}
