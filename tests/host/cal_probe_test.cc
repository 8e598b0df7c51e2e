/*
 * Checks the CAL probe against a table of fake runtimes, from a library that cannot be loaded to a
 * host with six chip families. Each row hands its setup to the fake library first and then lets
 * probeCal load the same library, so the probe sees the answers the row chose. What comes back is
 * compared whole, the messages as they are and each GPU flattened to one text line.
 */
#include "host/cal_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/fake_gpu_libraries.h"

namespace {

using Lines = std::vector<std::string>;

// Everything after the name is printed as a signed number, so the target 0xFFFFFFFF of the chip
// families row reads -1.
std::string describe(const CalGpu& gpu) {
  char text[400];
  std::snprintf(text, sizeof text, "%s|%d|%d|%d|%d", gpu.name, gpu.engineClock, gpu.numberOfSIMD,
                gpu.ordinal, gpu.target);
  return text;
}

// The fake answers ordinal i from devices[i % 2], so a count of 1 shows only the target 8 board
// and a count of 0 shows none, though both records are there.
FakeCalSetup withDevices(unsigned count) {
  FakeCalSetup setup;
  setup.count = count;
  setup.devices = {{8, 850, 20}, {15, 880, 24}};
  return setup;
}

}  // namespace

TEST(CalProbe, ListsGpusOrSaysWhereItStopped) {
  struct Case {
    const char* what;
    std::string library;
    FakeCalSetup setup;
    Lines messages;
    Lines gpus;
  };
  FakeCalSetup initFails = withDevices(1);
  initFails.initResult = 2;
  FakeCalSetup countFails = withDevices(1);
  countFails.countResult = 5;
  // Ordinal 0 still answers, so this row expects a GPU and an error message together: what was
  // listed before the failure stays.
  FakeCalSetup secondFails = withDevices(2);
  secondFails.failingOrdinal = 1;
  secondFails.failingResult = 4;
  FakeCalSetup families;
  families.count = 6;
  families.devices = {{1, 600, 2},   {2, 700, 6},         {39, 1050, 64},
                      {40, 900, 12}, {0xFFFFFFFFu, 1, 1}, {0, 740, 4}};

  const Case cases[] = {
      {"no library", fakeGpuLibrary("absent_cal"), {}, {"No ATI library found.\n"}, {}},
      {"no calInit",
       fakeGpuLibrary("fake_cal_without_calInit"),
       withDevices(1),
       {"calInit() missing from CAL library\n"},
       {}},
      {"no calDeviceGetCount",
       fakeGpuLibrary("fake_cal_without_calDeviceGetCount"),
       withDevices(1),
       {"calDeviceGetCount() missing from CAL library\n"},
       {}},
      {"no calDeviceGetAttribs",
       fakeGpuLibrary("fake_cal_without_calDeviceGetAttribs"),
       withDevices(1),
       {"calDeviceGetAttribs() missing from CAL library\n"},
       {}},
      {"init fails", fakeGpuLibrary("fake_cal"), initFails, {"calInit() returned 2\n"}, {}},
      {"count fails",
       fakeGpuLibrary("fake_cal"),
       countFails,
       {"calDeviceGetCount() returned 5\n"},
       {}},
      {"no device",
       fakeGpuLibrary("fake_cal"),
       withDevices(0),
       {"No usable CAL devices found\n"},
       {}},
      {"one GPU",
       fakeGpuLibrary("fake_cal"),
       withDevices(1),
       {},
       {"ATI Radeon HD 5800/5900 series (Cypress/Hemlock)|850|20|0|8"}},
      {"second GPU fails",
       fakeGpuLibrary("fake_cal"),
       secondFails,
       {"calDeviceGetAttribs() returned 4\n"},
       {"ATI Radeon HD 5800/5900 series (Cypress/Hemlock)|850|20|0|8"}},
      // Targets 1 and 2 correct the SIMD count; 40 and above (as unsigned)
      // have no board name of their own and keep their number.
      {"chip families",
       fakeGpuLibrary("fake_cal"),
       families,
       {},
       {"ATI Radeon HD 2300/2400/3200/4200 (RV610)|600|1|0|1",
        "ATI Radeon HD 2600/3650 (RV630/RV635)|700|3|1|2",
        "AMD Radeon R9 Fury/R9 Nano/R9 Fury X/R9 Fury X2 (Fiji)|1050|64|2|39",
        "AMD Radeon HD (unknown)|900|12|3|40", "AMD Radeon HD (unknown)|1|1|4|-1",
        "ATI Radeon HD 2900 (RV600)|740|4|5|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The absent library cannot be loaded, so setting it up would return false and end the test
    // before the probe ran.
    if (c.library != fakeGpuLibrary("absent_cal")) {
      ASSERT_TRUE(setUpFakeCal(c.library, c.setup));
    }
    std::vector<CalGpu> gpus;
    Lines messages;
    probeCal(c.library.c_str(), gpus, messages);
    EXPECT_EQ(messages, c.messages);
    Lines described;
    for (const CalGpu& gpu : gpus) described.push_back(describe(gpu));
    EXPECT_EQ(described, c.gpus);
  }
}
