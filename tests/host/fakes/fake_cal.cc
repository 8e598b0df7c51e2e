// A CAL-runtime-like library: the three entry points the CAL probe uses,
// answering from the setup a test gives it.
#include <cstdint>

#include "host/fakes/fake_fault.h"
#include "host/fakes/fake_gpu_setup.h"

namespace {
FakeCalSetup setup;
constexpr int calError = 1;         // CAL_RESULT_ERROR
constexpr int calBadParameter = 3;  // CAL_RESULT_INVALID_PARAMETER
}  // namespace

extern "C" {

void fakeCalSetup(const FakeCalSetup* newSetup) { setup = *newSetup; }

int calInit() { return setup.initResult; }

int calDeviceGetCount(std::uint32_t* count) {
  if (setup.countResult != 0) return setup.countResult;
  *count = setup.count;
  return 0;
}

// The record is CAL's CALdeviceattribs: seventeen 32-bit fields, its size
// first. Every field is written, as the runtime does.
int calDeviceGetAttribs(std::uint32_t* record, std::uint32_t ordinal) {
  if (static_cast<int>(ordinal) == setup.faultingOrdinal) fakeFault(setup.fault);
  if (static_cast<int>(ordinal) == setup.failingOrdinal) return setup.failingResult;
  if (record[0] != 68) return calBadParameter;
  if (ordinal >= setup.count || setup.devices.empty()) return calError;
  const FakeCalDevice& device = setup.devices[ordinal % setup.devices.size()];
  for (int field = 2; field < 17; ++field) record[field] = 1000 + field;
  record[1] = device.target;
  record[5] = device.engineClock;
  record[8] = device.numberOfSIMD;
  return 0;
}

}  // extern "C"
