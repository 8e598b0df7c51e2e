// GPU detection on Windows: the probes against the fake vendor DLLs of
// tests/host/fakes (a driver that faults, one that throws), and against the
// system's own libraries as Wine provides them (no nvcuda.dll, no
// amdcalrt.dll, an OpenCL.dll that forwards to the host's loader).
#include "host/gpu_detection.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/fake_gpu_libraries.h"

namespace {

using Lines = std::vector<std::string>;

const std::string absent = "Z:\\nonexistent\\vendor.dll";
// OpenCL's calling convention on Windows (the only one on x86-64).
#define CL_API_CALL __stdcall

const FakeCudaDevice gtx1080 = {"GeForce GTX 1080", 1733500, 20};

LONG WINAPI sentinelFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

struct Detection {
  Lines gpus;
  Lines messages;
};

Detection detect(const std::string& nvidia, const std::string& cal, const std::string& openCl) {
  GpuLibraries libraries;
  libraries.nvidia = nvidia.c_str();
  libraries.cal = cal.c_str();
  libraries.openCl = openCl.c_str();
  GpuInventory inventory;
  Detection result;
  detectGpus(inventory, result.messages, libraries);
  for (const GpuRecord& gpu : inventory) result.gpus.push_back(describeGpu(gpu));
  return result;
}

}  // namespace

// A driver that raises an access violation after listing one GPU, and one
// that throws: each loses only its own probe, with its guard line, and the
// process goes on with its crash handler left as it was.
TEST(WindowsGpuDetection, FaultingAndThrowingDriversAreCaught) {
  LPTOP_LEVEL_EXCEPTION_FILTER original = ::SetUnhandledExceptionFilter(sentinelFilter);

  FakeCudaSetup cuda;
  cuda.count = 2;
  cuda.devices = {gtx1080};
  cuda.faultingOrdinal = 1;
  cuda.fault = FakeFault::accessViolation;
  std::string cudaLibrary = fakeGpuLibrary("fake_cuda");
  ASSERT_TRUE(setUpFakeCuda(cudaLibrary, cuda));

  FakeClSetup openCl;
  openCl.platformCount = 1;
  FakeClPlatform platform;
  platform.deviceCount = 2;
  platform.devices = {{"Iris Xe", "Intel(R) Corporation", 96, 1300},
                      {"UHD 630", "intel_gpu", 24, 1150}};
  openCl.platforms = {platform};
  openCl.faultingDevice = 1;
  openCl.fault = FakeFault::cppException;
  std::string openClLibrary = fakeGpuLibrary("fake_opencl");

  // Twice: a guard that caught a fault catches the next one too. The fake
  // counts the devices it described, so it is set up afresh each time.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(setUpFakeCl(openClLibrary, openCl));
    Detection found = detect(cudaLibrary, absent, openClLibrary);
    EXPECT_EQ(found.gpus,
              (Lines{"NVIDIA;0;GeForce GTX 1080;-1;20;1733", "Intel;0;Iris Xe;-1;96;1300"}));
    EXPECT_EQ(found.messages,
              (Lines{"Caught SIGSEGV in NVIDIA GPU detection\n",
                     "Caught SIGSEGV in OpenCL detection\n", "No ATI library found.\n"}));
  }
  EXPECT_EQ(::SetUnhandledExceptionFilter(original), sentinelFilter);
}

// The vendor libraries under the names Windows drivers install: Wine has no
// CUDA or CAL driver, and its OpenCL.dll leads to the host's platforms (pocl
// in the tests: the processor only, which is no GPU and adds nothing).
TEST(WindowsGpuDetection, SystemLibrariesUnderWine) {
  Detection found =
      detect(platform::cudaDriverLibraryName, platform::calRuntimeLibraryName, absent);
  EXPECT_EQ(found.gpus, Lines{});
  EXPECT_EQ(found.messages, (Lines{"No NVIDIA library found\n", "No ATI library found.\n",
                                   "No OpenCL library found\n"}));

  void* loader = platform::loadLibrary(platform::openClLoaderLibraryName);
  if (loader == nullptr) GTEST_SKIP() << "no OpenCL.dll in this Wine";
  using GetPlatformIds = std::int32_t(CL_API_CALL*)(std::uint32_t, void**, std::uint32_t*);
  auto getPlatformIds = platform::librarySymbolAs<GetPlatformIds>(loader, "clGetPlatformIDs");
  ASSERT_NE(getPlatformIds, nullptr);
  void* platforms[16] = {};
  std::uint32_t platformCount = 0;
  ASSERT_EQ(getPlatformIds(16, platforms, &platformCount), 0)
      << "Wine's OpenCL.dll should reach the host's platform (pocl)";
  ASSERT_GE(platformCount, 1u);

  // A platform with the processor as its only device answers "no device" for
  // GPUs and accelerators and is passed over without a word.
  Detection withOpenCl = detect(platform::cudaDriverLibraryName, platform::calRuntimeLibraryName,
                                platform::openClLoaderLibraryName);
  EXPECT_EQ(withOpenCl.gpus, Lines{});
  EXPECT_EQ(withOpenCl.messages, (Lines{"No NVIDIA library found\n", "No ATI library found.\n"}));
}
