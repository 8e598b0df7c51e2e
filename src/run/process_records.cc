#include "run/process_records.h"

#include "client/client_link.h"
#include "host/host_values.h"
#include "output/result_writer.h"
#include "run/cycle_stages.h"
#include "state/collection_state.h"
#include "state/process.h"

namespace {

struct ProcessRecords {
  RunParameters run;
  CycleValues cycle;
  CollectionState collection;
  ClientLink client;
  HostValues host;
  CycleStages stages = realCycleStages();
};

// Made on first use and never destroyed: whatever runs while the process
// exits still finds them, and what they hold stays reachable.
ProcessRecords* records = nullptr;
ResultWriter* result = nullptr;

ProcessRecords& current() {
  if (records == nullptr) records = new ProcessRecords();
  return *records;
}

}  // namespace

void renewProcessRecords() {
  delete records;
  records = new ProcessRecords();
}

RunParameters& runParams() { return current().run; }
CycleValues& cycleValues() { return current().cycle; }
CollectionState& collectionState() { return current().collection; }
ClientLink& clientLink() { return current().client; }
HostValues& hostValues() { return current().host; }
CycleStages& cycleStages() { return current().stages; }

ResultWriter& resultFile() {
  if (result == nullptr) result = new ResultWriter();
  return *result;
}
