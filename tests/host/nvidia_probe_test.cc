/*
 * Checks probeNvidia() against fake CUDA libraries, each told by setUpFakeCuda() what to answer
 * before the probe loads it. The table follows the probe's steps: loading, entry points,
 * initialisation, count, then each GPU. Where a step fails, the messages say so, GPUs found
 * earlier are kept and the result is still 0. A missing name entry point is tested apart, because
 * it gives 1 and no message of its own.
 */
#include "host/nvidia_probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/fake_gpu_libraries.h"

namespace {

using Lines = std::vector<std::string>;

// One string per GPU lets a whole list be compared at once and makes a failed comparison readable.
std::string describe(const NvidiaGpu& gpu) {
  char text[400];
  std::snprintf(text, sizeof text, "%s|%d|%d|%d", gpu.name, gpu.clockKHz, gpu.multiprocessors,
                gpu.ordinal);
  return text;
}

// The count is what the library claims and need not match the two devices described. With a count
// of 3 there is no data for the third GPU, so the setup must also make ordinal 2 fail.
FakeCudaSetup withDevices(int count) {
  FakeCudaSetup setup;
  setup.count = count;
  setup.devices = {{"GeForce GTX 1080", 1733000, 20}, {"Tesla K80", 823500, 13}};
  return setup;
}

}  // namespace

TEST(NvidiaProbe, ListsGpusOrSaysWhereItStopped) {
  struct Case {
    const char* what;
    std::string library;
    FakeCudaSetup setup;
    Lines messages;
    Lines gpus;
  };
  // One GPU is still on offer here and in countFails, so an empty list is the result of the
  // failing call, not of a host without GPUs.
  FakeCudaSetup initFails = withDevices(1);
  initFails.initResult = 100;
  FakeCudaSetup countFails = withDevices(1);
  countFails.countResult = 3;
  FakeCudaSetup thirdGetFails = withDevices(3);
  // Ordinals start at 0, so 2 is the third GPU; the two before it must remain in the list.
  thirdGetFails.failingOrdinal = 2;
  thirdGetFails.failingResult = 101;

  const Case cases[] = {
      {"no library", fakeGpuLibrary("absent_cuda"), {}, {"No NVIDIA library found\n"}, {}},
      {"no cuInit",
       fakeGpuLibrary("fake_cuda_without_cuInit"),
       withDevices(1),
       {"cuInit() missing from NVIDIA library\n"},
       {}},
      {"no cuDeviceGetCount",
       fakeGpuLibrary("fake_cuda_without_cuDeviceGetCount"),
       withDevices(1),
       {"cuDeviceGetCount() missing from NVIDIA library\n"},
       {}},
      {"no cuDeviceGet",
       fakeGpuLibrary("fake_cuda_without_cuDeviceGet"),
       withDevices(1),
       {"cuDeviceGet() missing from NVIDIA library\n"},
       {}},
      {"no cuDeviceGetAttribute",
       fakeGpuLibrary("fake_cuda_without_cuDeviceGetAttribute"),
       withDevices(1),
       {"cuDeviceGetAttribute() missing from NVIDIA library\n"},
       {}},
      {"init fails",
       fakeGpuLibrary("fake_cuda"),
       initFails,
       {"NVIDIA drivers present but no GPUs found\n"},
       {}},
      {"count fails",
       fakeGpuLibrary("fake_cuda"),
       countFails,
       {"cuDeviceGetCount() returned 3\n"},
       {}},
      {"one GPU",
       fakeGpuLibrary("fake_cuda"),
       withDevices(1),
       {"NVIDIA library reports 1 GPU\n"},
       {"GeForce GTX 1080|1733000|20|0"}},
      {"no GPU",
       fakeGpuLibrary("fake_cuda"),
       withDevices(0),
       {"NVIDIA library reports 0 GPUs\n"},
       {}},
      {"third GPU fails",
       fakeGpuLibrary("fake_cuda"),
       thirdGetFails,
       {"NVIDIA library reports 3 GPUs\n", "cuDeviceGet(2) returned 101\n"},
       {"GeForce GTX 1080|1733000|20|0", "Tesla K80|823500|13|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The absent library has no file behind it, so there is nothing to set up.
    if (c.library != fakeGpuLibrary("absent_cuda")) {
      ASSERT_TRUE(setUpFakeCuda(c.library, c.setup));
    }
    std::vector<NvidiaGpu> gpus;
    Lines messages;
    // The result is 0 in every row, even without a library; what went wrong shows only in the
    // messages.
    EXPECT_EQ(probeNvidia(c.library.c_str(), gpus, messages), 0);
    EXPECT_EQ(messages, c.messages);
    Lines described;
    for (const NvidiaGpu& gpu : gpus) described.push_back(describe(gpu));
    EXPECT_EQ(described, c.gpus);
  }
}

// Without a name entry point a GPU cannot be described: the probe stops at
// the first GPU the way a driver fault would, after its count line.
TEST(NvidiaProbe, MissingNameEntryPointStopsAtTheFirstGpu) {
  std::string library = fakeGpuLibrary("fake_cuda_without_cuDeviceGetName");
  ASSERT_TRUE(setUpFakeCuda(library, withDevices(2)));
  std::vector<NvidiaGpu> gpus;
  Lines messages;
  EXPECT_EQ(probeNvidia(library.c_str(), gpus, messages), 1);
  // Only the count line is there: unlike the other entry points, a missing cuDeviceGetName is not
  // reported by a message.
  EXPECT_EQ(messages, Lines{"NVIDIA library reports 2 GPUs\n"});
  EXPECT_TRUE(gpus.empty());

  // Same library, now with no GPU: the name function is not needed, so its absence does no harm
  // and the result is 0. The messages are cleared to leave out the first run's count line.
  ASSERT_TRUE(setUpFakeCuda(library, withDevices(0)));
  messages.clear();
  EXPECT_EQ(probeNvidia(library.c_str(), gpus, messages), 0) << "no GPU to name";
}
