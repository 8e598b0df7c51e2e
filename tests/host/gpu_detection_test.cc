/*
 * Runs the whole GPU detection against fake CUDA, CAL and OpenCL libraries and checks the
 * inventory and the messages it leaves. A test first calls the fixture's helpers for the vendors
 * it wants present; each one gives a fake its answers and notes the library's path. detect() then
 * passes the three paths to detectGpus, so the helpers have to come before it. The cases cover how
 * two views of one board are merged, how GPUs are numbered, and what survives a driver that
 * faults.
 */
#include "host/gpu_detection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/fake_gpu_libraries.h"
#include "support/fault_handlers.h"

namespace {

using Lines = std::vector<std::string>;

const std::string absent = "/nonexistent/libvendor.so";
// 1733500 kHz is expected as 1733 MHz in the records: the remainder is dropped, not rounded.
const FakeCudaDevice gtx1080 = {"GeForce GTX 1080", 1733500, 20};
const FakeCalDevice cypress = {8, 850, 20};
const std::string cypressBoard = "ATI Radeon HD 5800/5900 series (Cypress/Hemlock)";

// Every vendor library absent unless a test sets one up.
class GpuDetection : public ::testing::Test {
 protected:
  // count may exceed the devices given, since the fake reuses them in turn: count 2 with one
  // record makes two identical GPUs. A faultingOrdinal of -1 matches no device.
  void cuda(int count, std::vector<FakeCudaDevice> devices, int faultingOrdinal = -1) {
    FakeCudaSetup setup;
    setup.count = count;
    setup.devices = devices;
    setup.faultingOrdinal = faultingOrdinal;
    cudaLibrary_ = fakeGpuLibrary("fake_cuda");
    ASSERT_TRUE(setUpFakeCuda(cudaLibrary_, setup));
  }
  void cal(unsigned count, std::vector<FakeCalDevice> devices, int faultingOrdinal = -1) {
    FakeCalSetup setup;
    setup.count = count;
    setup.devices = devices;
    setup.faultingOrdinal = faultingOrdinal;
    calLibrary_ = fakeGpuLibrary("fake_cal");
    ASSERT_TRUE(setUpFakeCal(calLibrary_, setup));
  }
  void openCl(std::vector<FakeClDevice> devices, int faultingDevice = -1,
              FakeFault fault = FakeFault::accessViolation) {
    FakeClSetup setup;
    // One platform holding just the listed devices, so faultingDevice is the position in the list
    // as long as the probe asks for each name once, in order.
    setup.platformCount = 1;
    FakeClPlatform platform;
    platform.deviceCount = static_cast<unsigned>(devices.size());
    platform.devices = devices;
    setup.platforms = {platform};
    setup.faultingDevice = faultingDevice;
    setup.fault = fault;
    openClLibrary_ = fakeGpuLibrary("fake_opencl");
    ASSERT_TRUE(setUpFakeCl(openClLibrary_, setup));
  }

  // Adds to gpus and messages without clearing them. The library names are pointers into the
  // fixture's strings, which stay unchanged through the call.
  void detect() {
    GpuLibraries libraries;
    libraries.nvidia = cudaLibrary_.c_str();
    libraries.cal = calLibrary_.c_str();
    libraries.openCl = openClLibrary_.c_str();
    GpuInventory inventory;
    detectGpus(inventory, messages, libraries);
    for (const GpuRecord& gpu : inventory) gpus.push_back(describeGpu(gpu));
  }

  Lines gpus;
  Lines messages;

 private:
  // Until a helper replaces it, the path leads to no library and the probe reports that vendor's
  // library as not found.
  std::string cudaLibrary_ = absent;
  std::string calLibrary_ = absent;
  std::string openClLibrary_ = absent;
};

}  // namespace

TEST_F(GpuDetection, NothingInstalledGivesTheThreeLibraryLines) {
  detect();
  EXPECT_EQ(gpus, Lines{});
  EXPECT_EQ(messages, (Lines{"No NVIDIA library found\n", "No ATI library found.\n",
                             "No OpenCL library found\n"}));
}

TEST_F(GpuDetection, AppendsToWhatTheListsHold) {
  messages = {"earlier\n"};
  detect();
  EXPECT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages.front(), "earlier\n");
}

// The CUDA probe's count line goes with the GPUs it found; the OpenCL view
// of the same board becomes a duplicate line.
TEST_F(GpuDetection, NvidiaGpuSeenByCudaAndOpenClIsReportedOnce) {
  cuda(1, {gtx1080});
  openCl({{"GeForce GTX 1080", "NVIDIA Corporation", 20, 1733}});
  detect();
  EXPECT_EQ(gpus, Lines{"NVIDIA;0;GeForce GTX 1080;-1;20;1733"});
  EXPECT_EQ(messages,
            (Lines{"No ATI library found.\n",
                   "Device GeForce GTX 1080 already detected as NVIDIA GeForce GTX 1080\n"}));
}

TEST_F(GpuDetection, TwoIdenticalNvidiaGpusBothMatchTheFirst) {
  cuda(2, {gtx1080});
  // These names start with NVIDIA and the CUDA ones do not, yet the two must match.
  openCl({{"NVIDIA GeForce GTX 1080", "NVIDIA Corporation", 20, 1733},
          {"NVIDIA GeForce GTX 1080", "NVIDIA Corporation", 20, 1733}});
  detect();
  EXPECT_EQ(gpus, (Lines{"NVIDIA;0;GeForce GTX 1080;-1;20;1733",
                         "NVIDIA;1;GeForce GTX 1080;-1;20;1733"}));
  const std::string duplicate =
      "Device NVIDIA GeForce GTX 1080 already detected as NVIDIA GeForce GTX 1080\n";
  EXPECT_EQ(messages, (Lines{"No ATI library found.\n", duplicate, duplicate}));
}

TEST_F(GpuDetection, NvidiaGpuSeenOnlyByOpenClKeepsItsVendorText) {
  openCl({{"GeForce RTX 3060", "NVIDIA Corporation", 28, 1777}});
  detect();
  EXPECT_EQ(gpus, Lines{"NVIDIA Corporation;0;GeForce RTX 3060;-1;28;1777"});
  EXPECT_EQ(messages, (Lines{"No NVIDIA library found\n", "No ATI library found.\n"}));
}

// An OpenCL AMD device is the CAL GPU when chip family and compute units
// agree; otherwise it is one more AMD GPU, numbered after the CAL ones.
TEST_F(GpuDetection, AmdGpuSeenByCalAndOpenCl) {
  // The first Cypress agrees with the CAL board in target 8 and 20 units and becomes a duplicate
  // line. The second has 18 units, so it is listed as number 1; gfx1030 has 20 units but target
  // -1, so it is number 2.
  cal(1, {cypress});
  openCl({{"Cypress", "Advanced Micro Devices, Inc.", 20, 850},
          {"Cypress", "Advanced Micro Devices, Inc.", 18, 850},
          {"gfx1030", "AMD Accelerated Parallel Processing", 20, 2100}});
  detect();
  EXPECT_EQ(gpus, (Lines{"ATI/AMD;0;" + cypressBoard + ";8;20;850", "ATI/AMD;1;Cypress;8;18;850",
                         "ATI/AMD;2;gfx1030;-1;20;2100"}));
  EXPECT_EQ(messages, (Lines{"No NVIDIA library found\n",
                             "Device Cypress already detected as AMD " + cypressBoard + "\n"}));
}

TEST_F(GpuDetection, VendorGroupsAndTheirNumbers) {
  openCl({
      {"Iris Xe", "Intel(R) Corporation", 96, 1300},
      {"PowerVR", "Imagination Technologies", 4, 600},
      {"UHD 630", "intel_gpu", 24, 1150},
      // An upper-case company name holding the letters "ATI": AMD group.
      {"Accel X", "ACME CORPORATION", 8, 1000},
      {"Tesla T4", "NVIDIA CORPORATION", 40, 1590},
      {"Vivante", "Vivante Corp", 2, 800},
  });
  detect();
  // Intel counts 0 and 1, the AMD group 0 and NVIDIA 0, while Imagination and Vivante share one
  // count, giving 0 and 1. Only the Intel and AMD groups replace the vendor text with a group
  // name.
  EXPECT_EQ(gpus,
            (Lines{"Intel;0;Iris Xe;-1;96;1300", "Imagination Technologies;0;PowerVR;-1;4;600",
                   "Intel;1;UHD 630;-1;24;1150", "ATI/AMD;0;Accel X;-1;8;1000",
                   "NVIDIA CORPORATION;0;Tesla T4;-1;40;1590", "Vivante Corp;1;Vivante;-1;2;800"}));
}

// A driver that faults after listing one GPU loses only the rest of its own
// probe: the GPU listed stays, its guard line comes first, the next probes
// run, and the process's fault handlers are its own again.
TEST_F(GpuDetection, FaultingDriverKeepsWhatItListed) {
  // Taken before detection, so the comparison at the end shows whether the guards put back what
  // they found.
  const FaultHandlers before = currentFaultHandlers();

  cuda(2, {gtx1080}, 1);
  cal(1, {cypress});
  openCl({{"Iris Xe", "Intel(R) Corporation", 96, 1300}});
  detect();
  EXPECT_EQ(gpus, (Lines{"NVIDIA;0;GeForce GTX 1080;-1;20;1733",
                         "ATI/AMD;0;" + cypressBoard + ";8;20;850", "Intel;0;Iris Xe;-1;96;1300"}));
  EXPECT_EQ(messages, Lines{"Caught SIGSEGV in NVIDIA GPU detection\n"});
  EXPECT_EQ(currentFaultHandlers(), before);
}

// Guard lines come first, in probe order; a probe's own lines follow only
// when it listed nothing.
TEST_F(GpuDetection, EveryProbeFaultingGivesItsGuardLine) {
  cuda(1, {gtx1080}, 0);
  cal(1, {cypress}, 0);
  // Device 1 throws a C++ exception here instead of writing to address 0; the guard line is
  // expected to name SIGSEGV all the same. Device 0 was listed before it and stays.
  openCl({{"Iris Xe", "Intel(R) Corporation", 96, 1300}, {"UHD 630", "intel_gpu", 24, 1150}}, 1,
         FakeFault::cppException);
  detect();
  EXPECT_EQ(gpus, Lines{"Intel;0;Iris Xe;-1;96;1300"});
  EXPECT_EQ(
      messages,
      (Lines{"Caught SIGSEGV in NVIDIA GPU detection\n", "Caught SIGSEGV in ATI GPU detection\n",
             "Caught SIGSEGV in OpenCL detection\n", "NVIDIA library reports 1 GPU\n"}));
}

// Messages hold names of up to 255 characters each, whole.
TEST_F(GpuDetection, DuplicateLineHoldsBothLongNamesWhole) {
  // 255 characters and a terminator fill the 256-byte name buffer the fakes insist on.
  std::string longName(255, 'G');
  cuda(1, {{longName, 1000000, 2}});
  openCl({{longName, "NVIDIA Corporation", 2, 1000}});
  detect();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Device " + longName + " already detected as NVIDIA " + longName + "\n");
}

// The count is read before the name is asked for, so the NVIDIA count line appears after the guard
// line although no GPU is listed. The other two probes still run and report their absent
// libraries.
TEST_F(GpuDetection, CudaLibraryWithoutNameEntryPointEndsLikeAFault) {
  FakeCudaSetup setup;
  setup.count = 1;
  setup.devices = {gtx1080};
  std::string library = fakeGpuLibrary("fake_cuda_without_cuDeviceGetName");
  ASSERT_TRUE(setUpFakeCuda(library, setup));
  GpuLibraries libraries;
  libraries.nvidia = library.c_str();
  libraries.cal = absent.c_str();
  libraries.openCl = absent.c_str();
  GpuInventory inventory;
  detectGpus(inventory, messages, libraries);
  EXPECT_TRUE(inventory.empty());
  EXPECT_EQ(messages,
            (Lines{"Caught SIGSEGV in NVIDIA GPU detection\n", "NVIDIA library reports 1 GPU\n",
                   "No ATI library found.\n", "No OpenCL library found\n"}));
}
