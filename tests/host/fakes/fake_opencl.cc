// An OpenCL-loader-like library: the four entry points the OpenCL probe uses,
// answering from the setup a test gives it. Handles encode their position:
// platform p is p + 1, device d of platform p is (p + 1) * 1000 + d.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/fakes/fake_fault.h"
#include "host/fakes/fake_gpu_setup.h"

namespace {
FakeClSetup setup;
// Name queries (0x102B) since the last setup, over all platforms; faultingDevice is compared with
// it.
int devicesDescribed = 0;
constexpr std::int32_t invalidValue = -30;  // CL_INVALID_VALUE
constexpr std::int32_t invalidPlatform = -32;
constexpr std::int32_t invalidDevice = -33;

// index receives the position in the handle, not the slot in the vector: with three platforms and
// one record, handle 3 gives index 2 and platforms[0]. Handle 0 and anything above platformCount
// give null.
const FakeClPlatform* platformOf(void* handle, unsigned* index) {
  auto number = reinterpret_cast<std::uintptr_t>(handle);
  if (number < 1 || number > setup.platformCount || setup.platforms.empty()) return nullptr;
  *index = static_cast<unsigned>(number - 1);
  return &setup.platforms[*index % setup.platforms.size()];
}

// Handle 2005 splits into platform handle 2 and device 5. A number below 1000 leaves platform
// handle 0, which platformOf refuses, so a platform handle passed by mistake gets no device.
const FakeClDevice* deviceOf(void* handle) {
  auto number = reinterpret_cast<std::uintptr_t>(handle);
  unsigned index = 0;
  const FakeClPlatform* platform = platformOf(reinterpret_cast<void*>(number / 1000), &index);
  unsigned device = static_cast<unsigned>(number % 1000);
  if (platform == nullptr || device >= platform->deviceCount || platform->devices.empty()) {
    return nullptr;
  }
  return &platform->devices[device % platform->devices.size()];
}

std::int32_t answerText(const std::string& text, std::size_t size, void* value) {
  if (size != 256) return invalidValue;
  // strncpy writes no terminator when the text has 255 characters or more, so the last byte is set
  // by hand.
  std::strncpy(static_cast<char*>(value), text.c_str(), size - 1);
  static_cast<char*>(value)[size - 1] = '\0';
  return 0;
}

std::int32_t answerNumber(unsigned number, std::size_t size, void* value) {
  if (size != 4) return invalidValue;
  std::uint32_t word = number;
  std::memcpy(value, &word, 4);
  return 0;
}
}  // namespace

extern "C" {

void fakeClSetup(const FakeClSetup* newSetup) {
  setup = *newSetup;
  // Restarted with each setup, so that faultingDevice counts from the test's own first query and
  // not from an earlier test's.
  devicesDescribed = 0;
}

// Like a real loader: the count is all platforms, the list gets what fits.
std::int32_t clGetPlatformIDs(std::uint32_t entries, void** platforms, std::uint32_t* count) {
  if (entries != 16) return invalidValue;
  if (setup.platformIdsResult != 0) return setup.platformIdsResult;
  for (std::uint32_t p = 0; p < setup.platformCount && p < entries; ++p) {
    platforms[p] = reinterpret_cast<void*>(static_cast<std::uintptr_t>(p + 1));
  }
  *count = setup.platformCount;
  return 0;
}

std::int32_t clGetPlatformInfo(void* handle, std::uint32_t parameter, std::size_t size, void* value,
                               std::size_t* sizeOut) {
  unsigned index = 0;
  const FakeClPlatform* platform = platformOf(handle, &index);
  if (platform == nullptr) return invalidPlatform;
  if (parameter != 0x0901) return invalidValue;
  if (platform->infoResult != 0) return platform->infoResult;
  // Ten characters and the terminator.
  if (sizeOut != nullptr) *sizeOut = 11;
  return answerText("OpenCL 1.2", size, value);
}

std::int32_t clGetDeviceIDs(void* handle, std::uint64_t type, std::uint32_t entries, void** devices,
                            std::uint32_t* count) {
  unsigned index = 0;
  const FakeClPlatform* platform = platformOf(handle, &index);
  if (platform == nullptr) return invalidPlatform;
  if (type != 12 || entries != 64) return invalidValue;
  // Checked after the arguments, so a wrong type or list size shows as -30 even where the test
  // asked for another error.
  if (platform->deviceIdsResult != 0) return platform->deviceIdsResult;
  for (std::uint32_t d = 0; d < platform->deviceCount && d < entries; ++d) {
    // Built from index, so platforms that share one record still hand out different handles: index
    // 1, device 3 is 2003.
    devices[d] = reinterpret_cast<void*>(static_cast<std::uintptr_t>((index + 1) * 1000 + d));
  }
  *count = platform->deviceCount;
  return 0;
}

std::int32_t clGetDeviceInfo(void* handle, std::uint32_t parameter, std::size_t size, void* value,
                             std::size_t* sizeOut) {
  const FakeClDevice* device = deviceOf(handle);
  if (device == nullptr) return invalidDevice;
  // The left test keeps other parameters from being counted. A faultingDevice of 1 faults on the
  // second name query, and -1 matches no count.
  if (parameter == 0x102B && devicesDescribed++ == setup.faultingDevice) fakeFault(setup.fault);
  // The default 0 is no parameter the switch answers, so it fails nothing that would have
  // succeeded.
  if (parameter == device->failingParameter) return invalidValue;
  if (sizeOut != nullptr) *sizeOut = 0;
  switch (parameter) {
    case 0x102B:
      return answerText(device->name, size, value);
    case 0x102C:
      return answerText(device->vendor, size, value);
    case 0x1002:
      return answerNumber(device->computeUnits, size, value);
    case 0x100C:
      return answerNumber(device->clockMHz, size, value);
    default:
      return invalidValue;
  }
}

}  // extern "C"
