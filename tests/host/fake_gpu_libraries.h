// Stand-ins for the GPU vendor libraries (CUDA driver, CAL runtime, OpenCL
// loader), built as shared libraries by this folder's CMakeLists.txt. Each
// exports the vendor's entry points plus a setup function; a test loads the
// library the probe will load and sets what it answers. Variants named
// "<base>_without_<entry point>" lack that one entry point.
//
// The fakes check the arguments the vendor interfaces define (flags,
// attribute numbers, buffer sizes, record size) and answer a wrong one with
// an error or an unlikely value, so a probe that passes the wrong number
// shows up as a wrong result.
#ifndef VANTREL_TESTS_HOST_FAKE_GPU_LIBRARIES_H
#define VANTREL_TESTS_HOST_FAKE_GPU_LIBRARIES_H

#include <cstdio>
#include <string>

#include "host/fakes/fake_gpu_setup.h"
#include "host/gpu_record.h"
#include "platform/platform.h"

// File names of shared libraries on the system the tests are built for; the
// build of another system (Windows: "", ".dll") defines its own.
#ifndef FAKE_GPU_LIBRARY_PREFIX
#define FAKE_GPU_LIBRARY_PREFIX "lib"
#define FAKE_GPU_LIBRARY_SUFFIX ".so"
#endif

// Path of a fake library: "fake_cuda", "fake_cal_without_calInit"...
inline std::string fakeGpuLibrary(const std::string& name) {
  return std::string(FAKE_GPU_LIBRARY_DIR) + "/" FAKE_GPU_LIBRARY_PREFIX + name +
         FAKE_GPU_LIBRARY_SUFFIX;
}

// Loads the fake (the same instance the probe will get, libraries being
// loaded once per process) and hands it the setup; false when the library or
// its setup function cannot be found.
template <typename Setup>
bool setUpFake(const std::string& library, const char* setupFunction, const Setup& setup) {
  void* handle = platform::loadLibrary(library.c_str());
  if (handle == nullptr) return false;
  auto function =
      reinterpret_cast<void (*)(const Setup*)>(platform::librarySymbol(handle, setupFunction));
  if (function == nullptr) return false;
  function(&setup);
  return true;
}

inline bool setUpFakeCuda(const std::string& library, const FakeCudaSetup& setup) {
  return setUpFake(library, "fakeCudaSetup", setup);
}
inline bool setUpFakeCal(const std::string& library, const FakeCalSetup& setup) {
  return setUpFake(library, "fakeCalSetup", setup);
}
inline bool setUpFakeCl(const std::string& library, const FakeClSetup& setup) {
  return setUpFake(library, "fakeClSetup", setup);
}

// A detected GPU as one line: vendor;device;name;target;compute units;clock.
inline std::string describeGpu(const GpuRecord& gpu) {
  char text[700];
  std::snprintf(text, sizeof text, "%s;%d;%s;%d;%d;%d", gpu.vendor, gpu.deviceNum, gpu.name,
                gpu.target, gpu.computeUnits, gpu.clockMHz);
  return text;
}

#endif
