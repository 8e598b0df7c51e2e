/*
 * Checks which devices and messages probeOpenCl() gives for fake OpenCL libraries, and for a real
 * loader if one is installed. Failures before the platforms are listed leave one message, whereas
 * a platform or device that cannot be described is passed over silently. The tests go through
 * probe(), which turns the found devices into strings for comparison. The chip family lookup,
 * openClTargetOf(), is also tested by itself.
 */
#include "host/opencl_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/fake_gpu_libraries.h"

namespace {

using Lines = std::vector<std::string>;

// The last field is the chip family found from the name, -1 if no code name matches.
std::string describe(const GpuRecord& device) {
  char text[700];
  std::snprintf(text, sizeof text, "%s|%s|%d|%d|%d", device.name, device.vendor,
                device.computeUnits, device.clockMHz, device.target);
  return text;
}

// The device list is new on each call, but the messages belong to the caller. A test that passes
// the same list twice therefore checks both runs with one comparison at the end.
Lines probe(const std::string& library, Lines* messages) {
  GpuInventory devices;
  probeOpenCl(library.c_str(), devices, *messages);
  Lines described;
  for (const GpuRecord& device : devices) described.push_back(describe(device));
  return described;
}

// A device with everything the probe needs. If it is missing from a result, the cause is the
// failure set up around it.
const FakeClDevice radeon = {"Cypress", "Advanced Micro Devices, Inc.", 20, 850};

// deviceCount is what the platform claims and may exceed the devices given: the limit test claims
// 70 with one description and relies on the fake answering for the others too.
FakeClSetup onePlatform(unsigned deviceCount, std::vector<FakeClDevice> devices) {
  FakeClSetup setup;
  setup.platformCount = 1;
  FakeClPlatform platform;
  platform.deviceCount = deviceCount;
  platform.devices = devices;
  setup.platforms = {platform};
  return setup;
}

}  // namespace

// Every row starts from a setup with one good device, so an empty list comes from the fault in
// that row. A failing platform call gives a message, but a successful call that finds 0 platforms
// gives none.
TEST(OpenClProbe, StopsWithOneLineWhenPlatformsCannotBeListed) {
  struct Case {
    const char* what;
    std::string library;
    int platformIdsResult;
    unsigned platformCount;
    Lines messages;
  } cases[] = {
      {"no library", fakeGpuLibrary("absent_opencl"), 0, 1, {"No OpenCL library found\n"}},
      {"no clGetPlatformIDs",
       fakeGpuLibrary("fake_opencl_without_clGetPlatformIDs"),
       0,
       1,
       {"clGetPlatformIDs() missing from OpenCL library\n"}},
      {"no clGetPlatformInfo",
       fakeGpuLibrary("fake_opencl_without_clGetPlatformInfo"),
       0,
       1,
       {"clGetPlatformInfo() missing from OpenCL library\n"}},
      {"no clGetDeviceIDs",
       fakeGpuLibrary("fake_opencl_without_clGetDeviceIDs"),
       0,
       1,
       {"clGetDeviceIDs() missing from OpenCL library\n"}},
      {"no clGetDeviceInfo",
       fakeGpuLibrary("fake_opencl_without_clGetDeviceInfo"),
       0,
       1,
       {"clGetDeviceInfo() missing from OpenCL library\n"}},
      {"platform list fails",
       fakeGpuLibrary("fake_opencl"),
       -1001,
       1,
       {"clGetPlatformIDs() failed to return any OpenCL platforms\n"}},
      {"no platform", fakeGpuLibrary("fake_opencl"), 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClSetup setup = onePlatform(1, {radeon});
    setup.platformIdsResult = c.platformIdsResult;
    setup.platformCount = c.platformCount;
    if (c.library != fakeGpuLibrary("absent_opencl")) {
      ASSERT_TRUE(setUpFakeCl(c.library, setup));
    }
    Lines messages;
    EXPECT_EQ(probe(c.library, &messages), Lines{});
    EXPECT_EQ(messages, c.messages);
  }
}

// Platforms and devices that cannot be described leave no trace; the others
// are listed in order with their chip family.
TEST(OpenClProbe, SkipsSilentlyWhatCannotBeDescribed) {
  // Three platforms fail in different ways, two of them with a good device that would show up if
  // the failure were ignored. They stand before the working one, so the test also shows that the
  // probe goes on after each.
  FakeClSetup setup;
  setup.platformCount = 4;
  FakeClPlatform noVersion;
  noVersion.infoResult = -30;
  noVersion.deviceCount = 1;
  noVersion.devices = {radeon};
  FakeClPlatform processorsOnly;
  processorsOnly.deviceIdsResult = -1;
  FakeClPlatform otherFailure;
  otherFailure.deviceIdsResult = -5;
  otherFailure.deviceCount = 1;
  otherFailure.devices = {radeon};
  FakeClPlatform mixed;
  // Of the nine devices three remain. The one without a name, the one without a vendor and the
  // four Junipers, which differ only in their last value, are left out. SUPERSUMO is found inside
  // a longer name and gives 13, while the GeForce matches no code name and gives -1.
  mixed.deviceCount = 9;
  mixed.devices = {
      {"GeForce GTX 1080", "NVIDIA Corporation", 20, 1733},
      {"", "NVIDIA Corporation", 20, 1733},
      {"Iris Xe", "", 96, 1300},
      {"Juniper", "Advanced Micro Devices, Inc.", 10, 700, 0x102B},
      {"Juniper", "Advanced Micro Devices, Inc.", 10, 700, 0x102C},
      {"Juniper", "Advanced Micro Devices, Inc.", 10, 700, 0x1002},
      {"Juniper", "Advanced Micro Devices, Inc.", 10, 700, 0x100C},
      {"AMD SUPERSUMO (FireStream)", "Advanced Micro Devices, Inc.", 5, 600},
      {"Cypress", "Advanced Micro Devices, Inc.", 20, 850},
  };
  setup.platforms = {noVersion, processorsOnly, otherFailure, mixed};
  std::string library = fakeGpuLibrary("fake_opencl");
  ASSERT_TRUE(setUpFakeCl(library, setup));
  Lines messages;
  EXPECT_EQ(probe(library, &messages),
            (Lines{"GeForce GTX 1080|NVIDIA Corporation|20|1733|-1",
                   "AMD SUPERSUMO (FireStream)|Advanced Micro Devices, Inc.|5|600|13",
                   "Cypress|Advanced Micro Devices, Inc.|20|850|8"}));
  EXPECT_EQ(messages, Lines{});
}

// The lists hold 16 platforms and 64 devices; a library that has more is
// looked at only that far.
TEST(OpenClProbe, LooksAtTheFirstSixteenPlatformsAndSixtyFourDevices) {
  std::string library = fakeGpuLibrary("fake_opencl");
  FakeClSetup manyPlatforms = onePlatform(1, {radeon});
  // Only one platform is described but 20 are claimed. Each of the 16 looked at adds one device,
  // which gives the size of 16.
  manyPlatforms.platformCount = 20;
  ASSERT_TRUE(setUpFakeCl(library, manyPlatforms));
  Lines messages;
  EXPECT_EQ(probe(library, &messages).size(), 16u);

  // Now a single platform claims 70 devices, so the size of 64 comes from the device limit alone.
  // Going over either limit causes no message.
  ASSERT_TRUE(setUpFakeCl(library, onePlatform(70, {radeon})));
  EXPECT_EQ(probe(library, &messages).size(), 64u);
  EXPECT_EQ(messages, Lines{});
}

// A code name is searched for within the text, as "ATI RV770" shows, and case counts: "Cypress"
// gives 8 but "cypress" -1. SUPERSUMO also contains SUMO, which alone gives 12; the expected 13
// needs the later match to replace the earlier one.
TEST(OpenClCodenames, LastMatchingCodeNameGivesTheTarget) {
  struct Case {
    const char* name;
    int target;
  } cases[] = {
      {"Cypress", 8},          {"ATI RV770", 5},   {"SUMO", 12},
      {"SUPERSUMO", 13},       {"WinterPark", 12}, {"BeaverCreek", 13},
      {"Capeverde", 22},       {"Hawaii", 32},     {"Fiji", 39},
      {"gfx1030", -1},         {"", -1},           {"cypress", -1},
      {"Tahiti Pitcairn", 21},
  };
  for (const Case& c : cases) EXPECT_EQ(openClTargetOf(c.name), c.target) << c.name;
}

// Debian's ICD loader with pocl (under Wine, its OpenCL.dll leads there): a
// real OpenCL platform whose only device is the processor. Such a platform
// answers "no device" for GPUs and accelerators and is passed over without a
// word.
TEST(OpenClProbe, RealProcessorOnlyPlatformAddsNothing) {
  void* loader = platform::loadLibrary(platform::openClLoaderLibraryName);
  if (loader == nullptr) GTEST_SKIP() << "no OpenCL loader installed";
  using GetPlatformIds = std::int32_t (*)(std::uint32_t, void**, std::uint32_t*);
  using GetDeviceIds =
      std::int32_t (*)(void*, std::uint64_t, std::uint32_t, void**, std::uint32_t*);
  // The function types are spelled out above with fixed-width integers, so the test needs no
  // OpenCL headers. The probe is not used here: these direct calls first establish what the host
  // really has.
  auto getPlatformIds = platform::librarySymbolAs<GetPlatformIds>(loader, "clGetPlatformIDs");
  auto getDeviceIds = platform::librarySymbolAs<GetDeviceIds>(loader, "clGetDeviceIDs");
  ASSERT_NE(getPlatformIds, nullptr);
  ASSERT_NE(getDeviceIds, nullptr);
  void* platforms[16] = {};
  std::uint32_t platformCount = 0;
  ASSERT_EQ(getPlatformIds(16, platforms, &platformCount), 0) << "pocl should give a platform";
  ASSERT_GE(platformCount, 1u);
  void* devices[64] = {};
  std::uint32_t deviceCount = 0;
  // Asking for processors first proves that the platform works, so that an empty probe result
  // further down means something.
  constexpr std::uint64_t processorType = 2;
  ASSERT_EQ(getDeviceIds(platforms[0], processorType, 64, devices, &deviceCount), 0);
  ASSERT_GE(deviceCount, 1u) << "the platform should have the processor";
  // The reported count can be larger than the 16 entries the array holds, hence the second limit.
  for (std::uint32_t p = 0; p < platformCount && p < 16; ++p) {
    // Device types are single bits: 4 for GPUs plus 8 for accelerators makes 12. If any platform
    // has one, the empty list expected below would be wrong for this host, so the test is skipped.
    constexpr std::uint64_t gpuAndAccelerator = 12;
    if (getDeviceIds(platforms[p], gpuAndAccelerator, 64, devices, &deviceCount) == 0) {
      GTEST_SKIP() << "this host has a real OpenCL GPU or accelerator";
    }
  }

  Lines messages;
  EXPECT_EQ(probe(platform::openClLoaderLibraryName, &messages), Lines{});
  EXPECT_EQ(messages, Lines{});
}
