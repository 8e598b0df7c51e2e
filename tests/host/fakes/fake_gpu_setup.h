// What the GPU vendor stand-ins of this folder answer: each fake library
// keeps a copy of the setup a test hands to its setup function.
#ifndef VANTREL_TESTS_HOST_FAKES_FAKE_GPU_SETUP_H
#define VANTREL_TESTS_HOST_FAKES_FAKE_GPU_SETUP_H

#include <string>
#include <vector>

// What a fake does on the device where it is told to fail hard.
enum class FakeFault { accessViolation, cppException };

struct FakeCudaDevice {
  std::string name;
  int clockKHz = 0;
  int multiprocessors = 0;
};

struct FakeCudaSetup {
  int initResult = 0;
  int countResult = 0;
  int count = 0;
  int failingOrdinal = -1;  // cuDeviceGet returns failingResult for it
  int failingResult = 0;
  int faultingOrdinal = -1;  // cuDeviceGet faults for it
  FakeFault fault = FakeFault::accessViolation;
  std::vector<FakeCudaDevice> devices;  // ordinal i answers devices[i % size]
};

struct FakeCalDevice {
  unsigned target = 0;
  unsigned engineClock = 0;
  unsigned numberOfSIMD = 0;
};

struct FakeCalSetup {
  int initResult = 0;
  int countResult = 0;
  unsigned count = 0;
  int failingOrdinal = -1;  // calDeviceGetAttribs returns failingResult for it
  int failingResult = 0;
  int faultingOrdinal = -1;  // calDeviceGetAttribs faults for it
  FakeFault fault = FakeFault::accessViolation;
  std::vector<FakeCalDevice> devices;  // ordinal i answers devices[i % size]
};

struct FakeClDevice {
  std::string name;
  std::string vendor;
  unsigned computeUnits = 0;
  unsigned clockMHz = 0;
  unsigned failingParameter = 0;  // clGetDeviceInfo fails for this parameter
};

struct FakeClPlatform {
  int infoResult = 0;       // clGetPlatformInfo
  int deviceIdsResult = 0;  // clGetDeviceIDs (-1: no GPU or accelerator)
  unsigned deviceCount = 0;
  std::vector<FakeClDevice> devices;  // device i answers devices[i % size]
};

struct FakeClSetup {
  int platformIdsResult = 0;
  unsigned platformCount = 0;
  std::vector<FakeClPlatform> platforms;  // platform i is platforms[i % size]
  int faultingDevice = -1;                // the n-th device described (from 0) faults
  FakeFault fault = FakeFault::accessViolation;
};

// Exported by the fakes, each taking a copy of its setup:
// extern "C" void fakeCudaSetup(const FakeCudaSetup*);
// extern "C" void fakeCalSetup(const FakeCalSetup*);
// extern "C" void fakeClSetup(const FakeClSetup*);

#endif
