// Arbitrary GUI RPC replies through the fake server, handled the way a cycle
// handles them. The first byte of an input chooses the request whose reply is
// the rest of the input; the other requests get a real client's recorded
// replies. Then the stages that read that reply run as in a cycle: the
// client version, the end-of-run status check, the host information, the
// active-task pass, the finished-work pass and the new-work scan over the
// results (after a first pass over recorded ones), the active-task pass over the state (which comes
// over RPC: there is no client_state.xml).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "client/client_link.h"
#include "fuzz_support.h"
#include "observe/active_tasks.h"
#include "observe/finished_work.h"
#include "observe/new_work.h"
#include "output/result_writer.h"
#include "run/status_check.h"
#include "state/process.h"
#include "support/fake_rpc_server.h"

namespace {

struct Request {
  const char* tag;
  const char* recorded;  // file of tests/data/rpc
};

const Request kRequests[] = {
    {"exchange_versions", "exchange_versions.xml"},
    {"get_cc_status", "get_cc_status.xml"},
    {"get_host_info", "get_host_info.xml"},
    {"get_results", "get_results_active.xml"},
    {"get_state", "get_state.xml"},
};
const std::size_t kRequestCount = sizeof kRequests / sizeof kRequests[0];
const std::size_t kResults = 3;

std::string recorded(const char* name) {
  std::ifstream in(std::string(VANTREL_RPC_DATA_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lives for the whole process: libFuzzer never returns to main.
FakeRpcServer& server() {
  static FakeRpcServer* fake = new FakeRpcServer();
  return *fake;
}

void clearAnswers() {
  clientLink().clientStatus.clear();
  clientLink().clientHostInfo.clear_host_info();
  clientLink().activeResults.clear();
  clientLink().allResults.clear();
  clientLink().rpcState.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::string replies[kRequestCount] = {
      recorded(kRequests[0].recorded), recorded(kRequests[1].recorded),
      recorded(kRequests[2].recorded), recorded(kRequests[3].recorded),
      recorded(kRequests[4].recorded)};

  // BOINC's reader looks for the reply's terminator in C text: after a NUL
  // byte it never sees it, and the request ends only by the receive timeout,
  // the case of a client that stops answering (covered by the ClientLink
  // tests). Past its first NUL byte an input would only cost that timeout.
  std::string fuzzed(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzed.resize(fuzzed.find('\0') == std::string::npos ? fuzzed.size() : fuzzed.find('\0'));
  std::size_t chosen = data[0] % kRequestCount;
  for (std::size_t i = 0; i < kRequestCount; ++i) server().reply(kRequests[i].tag, replies[i]);
  if (chosen != kResults) server().reply(kRequests[chosen].tag, fuzzed);

  resetForInput();
  clearAnswers();
  runParams().testMode = true;
  runParams().guiRpcPort = server().port();
  runParams().clientDataDir = fuzzScratchDir() + "/no_data_dir";
  // Any other reply that leaves a request waiting shows as a slow input
  // rather than stalling the campaign.
  clientLink().clientReceiveTimeoutMillis = 1000;
  // Records are formatted as in a run; their bytes need not reach a disk.
  // Whether each step succeeds is the input's business: the statuses are
  // left unread, what is checked is that no input crashes or leaks.
  (void)resultWriterOpen(resultFile(), "/dev/null", "wb");

  // Only what reads the chosen reply runs: each request is a connection.
  switch (chosen) {
    case 0:
      (void)fetchClientVersion();
      break;
    case 1:
      endOfRunStatusCheck();
      break;
    case 2:
      (void)fetchHostInfo();
      break;
    case kResults:
      // A first pass identifies the recorded results; those the fuzzed list
      // leaves out have finished, and are accounted from it.
      (void)sampleActiveTasks();
      server().reply(kRequests[kResults].tag, fuzzed);
      (void)sampleActiveTasks();
      accountFinishedWork();
      (void)detectNewWork();
      break;
    default:
      (void)sampleActiveTasks();
      break;
  }

  resultWriterClose(resultFile());
  return 0;
}
