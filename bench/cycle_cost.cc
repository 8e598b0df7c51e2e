// Cost of Vantrel's collection cycle against the bare fetch of the same data,
// on a real client (bench_client_data starts one). Each mode runs in its own
// process, so that the peak resident memory it prints is its own.
//
//   bench_cycle_cost MODE DATA_DIR PORT WORK_DIR
//
// MODE:
//   fetch-active  one get_results (active only) through RPC_CLIENT and one
//                 parse of DATA_DIR/client_state.xml: the baseline of a cycle;
//                 measured in a fresh process, then once more in the same
//                 process ("fetch-active-again")
//   fetch-all     the same with get_results (all): the baseline of the
//                 new-work scan
//   cycles        two full cycles of the product's own loop from an empty
//                 collection state: the first identifies every active
//                 result, the second is the steady state; then one sweep of
//                 the output files, as the loop polls once a second between
//                 cycles ("poll-sweep")
//   new-work      the final phase's new-work scan from an empty collection
//                 state, so that every result of the client is new
//
// Prints one line per measurement: "LABEL CPU_SECONDS WALL_SECONDS PEAK_KIB",
// the peak being the process's resident high-water mark so far; and what was
// measured on: "seen-active RESULTS EXECUTING 0" (cycles), "seen-all RESULTS
// 0 0" (new-work). WORK_DIR
// (created) receives the cache; the process works in a slot-like directory
// DATA_DIR/slots/bench_<WORK_DIR's name>, removed at the end, as Vantrel
// works in its slot.
//
// The host stage is replaced by one that only sets the host identity: it runs
// once per process, does not depend on the client's results, and its GPU
// detection would weigh the same in every row.
#include <gui_rpc_client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "client/client_link.h"
#include "host/host_records.h"
#include "host/host_values.h"
#include "observe/new_work.h"
#include "observe/output_files.h"
#include "output/result_writer.h"
#include "run/cycle_loop.h"
#include "run/cycle_stages.h"
#include "state/collection_state.h"
#include "state/process.h"

namespace fs = std::filesystem;

namespace {

struct Mark {
  std::clock_t cpu;
  std::chrono::steady_clock::time_point wall;
};

Mark now() { return Mark{std::clock(), std::chrono::steady_clock::now()}; }

// VmHWM of /proc/self/status, in KiB; 0 when unreadable.
long peakResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void report(const char* label, const Mark& start) {
  Mark end = now();
  double cpu = static_cast<double>(end.cpu - start.cpu) / CLOCKS_PER_SEC;
  double wall = std::chrono::duration<double>(end.wall - start.wall).count();
  std::printf("%s %.6f %.6f %ld\n", label, cpu, wall, peakResidentKib());
  std::fflush(stdout);
}

// One get_results and one parse, into objects that outlive the call as the
// product's own answer objects do.
bool fetchOnce(const std::string& dataDir, int port, bool activeOnly, RESULTS& results,
               pugi::xml_document& document) {
  RPC_CLIENT rpc;
  if (rpc.init("127.0.0.1", port) != 0 || rpc.get_results(results, activeOnly) != 0) {
    std::fprintf(stderr, "get_results failed\n");
    return false;
  }
  rpc.close();
  std::string path = dataDir + "/client_state.xml";
  if (!document.load_file(path.c_str())) {
    std::fprintf(stderr, "cannot parse %s\n", path.c_str());
    return false;
  }
  return true;
}

// The bare fetch twice: in a fresh process (beside the first cycle) and again
// in the same process (beside the steady state, which also reuses a warm
// heap).
int bareFetch(const std::string& dataDir, int port, bool activeOnly) {
  RESULTS results;
  pugi::xml_document document;
  Mark start = now();
  if (!fetchOnce(dataDir, port, activeOnly, results, document)) return 1;
  report(activeOnly ? "fetch-active" : "fetch-all", start);
  start = now();
  if (!fetchOnce(dataDir, port, activeOnly, results, document)) return 1;
  report(activeOnly ? "fetch-active-again" : "fetch-all-again", start);
  std::fprintf(stderr, "%zu results\n", results.results.size());
  return 0;
}

bool benchHostStage() {
  hostValues().processorModel = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
  hostValues().hostIdSeen = 1001;
  hostValues().clientCpuCount = 2;
  hostValues().hostCpuCount = 2;
  return false;
}

int cycles() {
  cycleStages().hostStage = benchHostStage;
  Mark start = now();
  static_cast<void>(runOneCycle());  // the bench's host stage never ends a cycle
  report("first-cycle", start);
  std::fprintf(stderr, "%zu results identified\n", collectionState().resultMap.size());
  start = now();
  static_cast<void>(runOneCycle());  // the bench's host stage never ends a cycle
  report("steady-cycle", start);
  // What the cycles saw: results in the active list, tasks executing.
  std::printf("seen-active %zu %zu 0\n", clientLink().activeResults.results.size(),
              cycleValues().activeTaskList.size());
  start = now();
  sweepOutputFiles(cycleStages().completeFinishedResult);
  report("poll-sweep", start);
  return 0;
}

int newWork() {
  Mark start = now();
  int status = detectNewWork();
  report("new-work", start);
  std::printf("seen-all %zu 0 0\n", clientLink().allResults.results.size());
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_cycle_cost MODE DATA_DIR PORT WORK_DIR\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string dataDir = fs::absolute(argv[2]).lexically_normal().string();
  const int port = std::atoi(argv[3]);
  const fs::path work = fs::absolute(argv[4]).lexically_normal();

  if (mode == "fetch-active") return bareFetch(dataDir, port, true);
  if (mode == "fetch-all") return bareFetch(dataDir, port, false);

  fs::create_directories(work);
  fs::path slot = fs::path(dataDir) / "slots" / ("bench_" + work.filename().string());
  fs::create_directories(slot);
  fs::current_path(slot);
  runParams().guiRpcPort = port;
  runParams().clientDataDir = dataDir;
  runParams().cacheFilePath = (work / "cache").string();
  if (resultWriterOpen(resultFile(), "out", "wb") != 0) {
    std::fprintf(stderr, "cannot open the result file\n");
    return 1;
  }

  int status = 2;
  if (mode == "cycles") status = cycles();
  if (mode == "new-work") status = newWork();
  resultWriterClose(resultFile());
  fs::current_path(work);
  std::error_code ignored;
  fs::remove_all(slot, ignored);
  return status;
}
