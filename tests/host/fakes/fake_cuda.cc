// A CUDA-driver-like library: the five driver entry points the NVIDIA probe
// uses, answering from the setup a test gives it.
#include <cstring>

#include "host/fakes/fake_fault.h"
#include "host/fakes/fake_gpu_setup.h"

namespace {
FakeCudaSetup setup;
constexpr int invalidValue = 1;  // CUDA_ERROR_INVALID_VALUE

const FakeCudaDevice* deviceOf(int handle) {
  int ordinal = handle - 100;
  if (ordinal < 0 || ordinal >= setup.count || setup.devices.empty()) return nullptr;
  return &setup.devices[ordinal % setup.devices.size()];
}
}  // namespace

extern "C" {

void fakeCudaSetup(const FakeCudaSetup* newSetup) { setup = *newSetup; }

int cuInit(unsigned int flags) {
  if (flags != 0) return invalidValue;
  return setup.initResult;
}

int cuDeviceGetCount(int* count) {
  if (setup.countResult != 0) return setup.countResult;
  *count = setup.count;
  return 0;
}

// The handle is the ordinal plus 100, so a probe that passes an ordinal
// where a handle is due gets no device.
int cuDeviceGet(int* device, int ordinal) {
  if (ordinal == setup.faultingOrdinal) fakeFault(setup.fault);
  if (ordinal == setup.failingOrdinal) return setup.failingResult;
  if (ordinal < 0 || ordinal >= setup.count) return invalidValue;
  *device = ordinal + 100;
  return 0;
}

int cuDeviceGetName(char* name, int length, int handle) {
  const FakeCudaDevice* device = deviceOf(handle);
  if (device == nullptr || length != 256) return invalidValue;
  std::strncpy(name, device->name.c_str(), length - 1);
  name[length - 1] = '\0';
  return 0;
}

int cuDeviceGetAttribute(int* value, int attribute, int handle) {
  const FakeCudaDevice* device = deviceOf(handle);
  if (device == nullptr) return invalidValue;
  if (attribute == 13) {
    *value = device->clockKHz;
  } else if (attribute == 16) {
    *value = device->multiprocessors;
  } else {
    *value = -777;
  }
  return 0;
}

}  // extern "C"
