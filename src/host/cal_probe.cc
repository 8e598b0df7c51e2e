#include "host/cal_probe.h"

#include <cstdint>

#include "host/gpu_record.h"
#include "platform/platform.h"

namespace {

// CAL runtime, as far as the probe uses it: every call returns 0 on success.
using CalInit = int (*)();
using CalDeviceGetCount = int (*)(std::uint32_t* count);
using CalDeviceGetAttribs = int (*)(std::uint32_t* attributes, std::uint32_t ordinal);

// The device attribute record: seventeen 32-bit fields, its own size first.
constexpr int attributeFieldCount = 17;
constexpr std::uint32_t attributeRecordSize = attributeFieldCount * 4;
constexpr int sizeField = 0;
constexpr int targetField = 1;
constexpr int engineClockField = 5;
constexpr int simdCountField = 8;

CalInit calInit = nullptr;
CalDeviceGetCount calDeviceGetCount = nullptr;
CalDeviceGetAttribs calDeviceGetAttribs = nullptr;

}  // namespace

void probeCal(const char* libraryName, std::vector<CalGpu>& gpus, ProbeMessages& messages) {
  void* library = platform::loadLibrary(libraryName);
  if (library == nullptr) {
    addProbeMessage(messages, "No ATI library found.\n");
    return;
  }
  calInit = platform::librarySymbolAs<CalInit>(library, "calInit");
  calDeviceGetCount = platform::librarySymbolAs<CalDeviceGetCount>(library, "calDeviceGetCount");
  calDeviceGetAttribs =
      platform::librarySymbolAs<CalDeviceGetAttribs>(library, "calDeviceGetAttribs");
  if (calInit == nullptr) {
    addProbeMessage(messages, "calInit() missing from CAL library\n");
    return;
  }
  if (calDeviceGetCount == nullptr) {
    addProbeMessage(messages, "calDeviceGetCount() missing from CAL library\n");
    return;
  }
  if (calDeviceGetAttribs == nullptr) {
    addProbeMessage(messages, "calDeviceGetAttribs() missing from CAL library\n");
    return;
  }

  int result = calInit();
  if (result != 0) {
    addProbeMessage(messages, "calInit() returned %d\n", result);
    return;
  }
  std::uint32_t count = 0;
  result = calDeviceGetCount(&count);
  if (result != 0) {
    addProbeMessage(messages, "calDeviceGetCount() returned %d\n", result);
    return;
  }
  if (count == 0) {
    addProbeMessage(messages, "No usable CAL devices found\n");
    return;
  }

  // One record for all devices: the runtime may leave fields of its own
  // from the previous device, only the three read here matter.
  std::uint32_t attributes[attributeFieldCount] = {};
  attributes[sizeField] = attributeRecordSize;
  for (std::uint32_t ordinal = 0; ordinal < count; ++ordinal) {
    result = calDeviceGetAttribs(attributes, ordinal);
    if (result != 0) {
      addProbeMessage(messages, "calDeviceGetAttribs() returned %d\n", result);
      return;
    }
    std::uint32_t target = attributes[targetField];
    CalGpu gpu;
    copyGpuText(gpu.name, target < calBoardNameCount ? calBoardNames[target] : calUnknownBoardName);
    gpu.engineClock = static_cast<int>(attributes[engineClockField]);
    gpu.numberOfSIMD = static_cast<int>(attributes[simdCountField]);
    // The SIMD count the runtime gives for these two chips is not their real one.
    if (target == 1) gpu.numberOfSIMD = 1;
    if (target == 2) gpu.numberOfSIMD = 3;
    gpu.ordinal = static_cast<int>(ordinal);
    gpu.target = static_cast<int>(target);
    gpus.push_back(gpu);
  }
}
