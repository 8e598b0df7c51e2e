#include "host/nvidia_probe.h"

#include "platform/platform.h"

namespace {

// CUDA driver API, as far as the probe uses it: every call returns 0 on
// success; a device handle is an int.
using CuInit = int (*)(unsigned int flags);
using CuDeviceGetCount = int (*)(int* count);
using CuDeviceGet = int (*)(int* device, int ordinal);
using CuDeviceGetName = int (*)(char* name, int length, int device);
using CuDeviceGetAttribute = int (*)(int* value, int attribute, int device);

constexpr int clockRateAttribute = 13;  // kHz
constexpr int multiprocessorCountAttribute = 16;

CuInit cuInit = nullptr;
CuDeviceGetCount cuDeviceGetCount = nullptr;
CuDeviceGet cuDeviceGet = nullptr;
CuDeviceGetName cuDeviceGetName = nullptr;
CuDeviceGetAttribute cuDeviceGetAttribute = nullptr;

}  // namespace

int probeNvidia(const char* libraryName, std::vector<NvidiaGpu>& gpus, ProbeMessages& messages) {
  void* library = platform::loadLibrary(libraryName);
  if (library == nullptr) {
    addProbeMessage(messages, "No NVIDIA library found\n");
    return 0;
  }
  cuInit = platform::librarySymbolAs<CuInit>(library, "cuInit");
  cuDeviceGetCount = platform::librarySymbolAs<CuDeviceGetCount>(library, "cuDeviceGetCount");
  cuDeviceGet = platform::librarySymbolAs<CuDeviceGet>(library, "cuDeviceGet");
  cuDeviceGetName = platform::librarySymbolAs<CuDeviceGetName>(library, "cuDeviceGetName");
  cuDeviceGetAttribute =
      platform::librarySymbolAs<CuDeviceGetAttribute>(library, "cuDeviceGetAttribute");

  if (cuInit == nullptr) {
    addProbeMessage(messages, "cuInit() missing from NVIDIA library\n");
    return 0;
  }
  if (cuDeviceGetCount == nullptr) {
    addProbeMessage(messages, "cuDeviceGetCount() missing from NVIDIA library\n");
    return 0;
  }
  if (cuDeviceGet == nullptr) {
    addProbeMessage(messages, "cuDeviceGet() missing from NVIDIA library\n");
    return 0;
  }
  if (cuDeviceGetAttribute == nullptr) {
    addProbeMessage(messages, "cuDeviceGetAttribute() missing from NVIDIA library\n");
    return 0;
  }

  if (cuInit(0) != 0) {
    addProbeMessage(messages, "NVIDIA drivers present but no GPUs found\n");
    return 0;
  }
  int count = 0;
  int result = cuDeviceGetCount(&count);
  if (result != 0) {
    addProbeMessage(messages, "cuDeviceGetCount() returned %d\n", result);
    return 0;
  }
  addProbeMessage(messages, "NVIDIA library reports %d GPU%s\n", count, count == 1 ? "" : "s");

  for (int ordinal = 0; ordinal < count; ++ordinal) {
    int device = 0;
    result = cuDeviceGet(&device, ordinal);
    if (result != 0) {
      addProbeMessage(messages, "cuDeviceGet(%d) returned %d\n", ordinal, result);
      return 0;
    }
    // The name has no message of its own when missing: the GPU cannot be
    // described, which ends the probe like a driver fault.
    if (cuDeviceGetName == nullptr) return 1;
    // Return codes of these three are not looked at; what a failed call
    // leaves is an empty name and zero values.
    NvidiaGpu gpu;
    cuDeviceGetName(gpu.name, sizeof gpu.name, device);
    gpu.name[sizeof gpu.name - 1] = '\0';
    cuDeviceGetAttribute(&gpu.clockKHz, clockRateAttribute, device);
    cuDeviceGetAttribute(&gpu.multiprocessors, multiprocessorCountAttribute, device);
    gpu.ordinal = ordinal;
    gpus.push_back(gpu);
  }
  return 0;
}
