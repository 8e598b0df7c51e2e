// Cost of saving and loading the collection state of a busy host: many
// results, each with long sample series. Prints wall-clock times; run it on
// an idle machine (or under `valgrind --tool=callgrind` for repeatable
// instruction counts).
//
//   bench_state_files [RESULTS] [SAMPLES]   defaults: 200 results, 1000 samples
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"

namespace {

// The steady clock is not moved by changes to the system time, so a span cannot come out negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keys nearly every map by the result name, so each result has an entry in all of them. A sample
// takes ten characters with its semicolon, so 200 results of 1000 samples hold about 6 MB in the
// three series maps.
void fillState(int results, int samples) {
  CollectionState& s = collectionState();
  std::string descriptor = "Intel(R) Xeon(R) CPU|Some Project|app|Some App;x86_64-pc-linux-gnu;";
  for (int r = 0; r < results; ++r) {
    std::string name = "wu_" + std::to_string(r) + "_0";
    std::string series = descriptor;
    for (int i = 0; i < samples; ++i) series += ";" + std::to_string(123456789 + i);
    s.consoMap[name] = series;
    s.checkMap[name] = series;
    s.occupationMap[name] = series;
    s.resultMap[name] = descriptor;
    s.delaiMap[name] = "1700000000;1700864000";
    s.dirMap[name] = "/var/lib/boinc-client/projects/example.org_project";
    s.nbFileResultMap[name] = 1;
    // One size entry per output file, keyed by result name plus file suffix, in step with the
    // count of 1 above.
    s.sizeFileResultMap[name + "_0"] = 12345;
    s.ecartReleveMap[name] = 10.8;
    s.prochainReleveMap[name] = 1700000100;
    s.runMap[name + ";" + descriptor] = 42.5;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int results = argc > 1 ? std::atoi(argv[1]) : 200;
  int samples = argc > 2 ? std::atoi(argv[2]) : 1000;
  // Must be the name that the load rounds and the size check open below.
  runParams().cacheFilePath = "bench_cache";
  fillState(results, samples);

  const int rounds = 5;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    if (saveCheckpoint() != 0) {
      std::fprintf(stderr, "save failed\n");
      return 1;
    }
  }
  double save = secondsSince(start) / rounds;

  start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Each round starts from an empty state, so no load meets entries left by the one before.
    // Freeing the old maps and opening the file count towards the load time.
    collectionState() = CollectionState();
    FILE* cache = std::fopen("bench_cache", "r");
    if (cache == nullptr) return 1;
    loadCache(cache);
    std::fclose(cache);
  }
  double load = secondsSince(start) / rounds;

  // Seeking to the end makes ftell return the file's size in bytes.
  std::FILE* sized = std::fopen("bench_cache", "r");
  std::fseek(sized, 0, SEEK_END);
  long bytes = std::ftell(sized);
  std::fclose(sized);
  std::printf("%d results x %d samples: cache %ld bytes, save %.3f s, load %.3f s\n", results,
              samples, bytes, save, load);
  std::remove("bench_cache");
  std::remove("checkpoint");
  return 0;
}
