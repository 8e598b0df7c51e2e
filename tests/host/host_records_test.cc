/*
 * Runs the host stage on a made-up PCI tree and checks its records: host id, processor line, then
 * one "edd" line per display adapter. The identity comes from test mode or from giveInitData(),
 * and the stage keeps it in process-wide values, so a second run can behave differently from the
 * first. runHostStage() returns true when the cycle has to end, as with host id 0. The last two
 * tests call the adapter listing directly.
 */
#include "host/host_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_values.h"
#include "platform/platform.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/process_reset.h"
#include "support/stage_harness.h"
#include "support/stderr_capture.h"

namespace {

// The values are kept in the form of the sysfs files, with "0x" and lower-case digits; the newline
// is added on writing.
struct PciDevice {
  std::string address, vendor, device, subsystemVendor, subsystemDevice, revision, classCode;
};

// A sysfs PCI tree: a GPU NVIDIA names, a network card (not a display), a
// display controller of an id the database does not know, a 3D controller.
void writeFakeSysfs(const std::string& root) {
  // The first byte of the class decides: 0x030000 and 0x030200 both start with 03 and are listed,
  // 0x020000 is not. The network card has the lowest address, so it also shows that a skipped
  // device does not stop the listing.
  const std::vector<PciDevice> devices = {
      {"0000:01:00.0", "0x10de", "0x1c82", "0x1043", "0x8613", "0xa1", "0x030000"},
      {"0000:00:1f.6", "0x8086", "0x15b8", "0x1028", "0x07a1", "0x10", "0x020000"},
      {"0000:02:00.0", "0xabcd", "0x0042", "0x0000", "0x0000", "0x00", "0x030000"},
      {"0000:03:00.0", "0x1af4", "0x1050", "0x1af4", "0x1100", "0x01", "0x030200"},
  };
  for (const PciDevice& d : devices) {
    writeTree(root, d.address + "/vendor", d.vendor + "\n");
    writeTree(root, d.address + "/device", d.device + "\n");
    writeTree(root, d.address + "/subsystem_vendor", d.subsystemVendor + "\n");
    writeTree(root, d.address + "/subsystem_device", d.subsystemDevice + "\n");
    writeTree(root, d.address + "/revision", d.revision + "\n");
    writeTree(root, d.address + "/class", d.classCode + "\n");
  }
}

// In SUBSYS the subsystem device comes before its vendor: 0x8613 and 0x1043 give 86131043. Hex
// letters are turned to upper case. An id missing from the database still gets its line, with
// nothing after the last semicolon.
const char* const kFakeAdapterRecords =
    "edd;PCI\\VEN_10DE&DEV_1C82&SUBSYS_86131043&REV_A1;GP107 [GeForce GTX 1050 Ti]\n"
    "edd;PCI\\VEN_ABCD&DEV_0042&SUBSYS_00000000&REV_00;\n"
    "edd;PCI\\VEN_1AF4&DEV_1050&SUBSYS_11001AF4&REV_01;Virtio 1.0 GPU\n";

class HostStage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come before the adapter root is set below, or it could undo that setting.
    resetProcessState();
    writeFakeSysfs(sysfs.path());
    // Kept as a member so that the pointer from c_str() stays valid for the whole test.
    sysfsRoot = sysfs.path();
    hostValues().displayAdapterRoot = sysfsRoot.c_str();
  }
  void TearDown() override { resetProcessState(); }

  // The copy leaves the last byte of p_model untouched, so a model that fills the field needs that
  // byte to be zero already. A shorter one is padded with zeros, and "" clears everything before
  // that byte.
  void giveInitData(int hostId, const char* model, int cpus) {
    runParams().initData.hostid = hostId;
    std::strncpy(runParams().initData.host_info.p_model, model,
                 sizeof runParams().initData.host_info.p_model - 1);
    runParams().initData.host_info.p_ncpus = cpus;
  }

  // No client answers the GPU records' request; its spacing then passes on
  // this clock, so a repeated stage costs no real time.
  FakeClock clock;
  FakeClockGuard clockGuard{clock};
  ScratchDir sysfs;
  std::string sysfsRoot;
  ResultCapture out;
};

TEST_F(HostStage, TestModeUsesFixedIdentityAndTheRealAdapters) {
  runParams().testMode = true;
  EXPECT_FALSE(runHostStage());
  // The third field is the client's processor count and the fourth the host's, here the fixed
  // values 5 and 4.
  EXPECT_EQ(out.take(), std::string("hostid;1\np_model;cpu;5;4\n") + kFakeAdapterRecords);
  EXPECT_EQ(hostValues().processorModel, "cpu");
  EXPECT_EQ(hostValues().hostIdSeen, 1);
  EXPECT_EQ(hostValues().hostCpuCount, 4);

  EXPECT_FALSE(runHostStage());
  EXPECT_EQ(out.take(), "") << "the identity is known: nothing is written again";
}

TEST_F(HostStage, InitDataGivesTheIdentity) {
  giveInitData(4711, "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz", 8);
  EXPECT_FALSE(runHostStage());
  // The 8 comes from the init data, but the last count is that of the machine running the test, so
  // the expected text is built at run time.
  EXPECT_EQ(out.take(), "hostid;4711\np_model;Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz;8;" +
                            std::to_string(platform::logicalProcessorCount()) + "\n" +
                            kFakeAdapterRecords);
  EXPECT_EQ(hostValues().clientCpuCount, 8);
}

TEST_F(HostStage, HostIdZeroEndsTheCycleWithoutRecordsAndTriesAgain) {
  giveInitData(0, "cpu x", 2);
  // Any value other than the clock's time will do: it shows that the stage itself sets a new start
  // time.
  collectionState().cycleStartTime = 5;
  EXPECT_TRUE(runHostStage());
  EXPECT_EQ(out.take(), "");
  EXPECT_EQ(collectionState().cycleStartTime, clock.seconds());

  // Moving the clock makes the second start time differ from the first, so a stage that did
  // nothing would be noticed.
  clock.advanceSeconds(60);
  EXPECT_TRUE(runHostStage()) << "host id still 0: the stage runs again";
  EXPECT_EQ(collectionState().cycleStartTime, clock.seconds());
}

TEST_F(HostStage, ClientWithoutProcessorModelRepeatsTheRecordsEveryCycle) {
  // Host id 12 is valid, but an empty model does not count as a known identity, so the second run
  // writes the same records again.
  giveInitData(12, "", 4);
  const std::string expected = "hostid;12\np_model;;4;" +
                               std::to_string(platform::logicalProcessorCount()) + "\n" +
                               kFakeAdapterRecords;
  EXPECT_FALSE(runHostStage());
  EXPECT_EQ(out.take(), expected);
  EXPECT_FALSE(runHostStage());
  EXPECT_EQ(out.take(), expected);
}

TEST_F(HostStage, UnlistableAdaptersAreLoggedAndTheStageGoesOn) {
  hostValues().displayAdapterRoot = "/no/such/sysfs";
  runParams().testMode = true;
  StderrCapture captured;
  EXPECT_FALSE(runHostStage());
  // The identity lines are written even though the listing fails; only the adapter lines are
  // missing.
  EXPECT_EQ(out.take(), "hostid;1\np_model;cpu;5;4\n");
  EXPECT_NE(captured.text().find(" Erreur liste adaptateurs: No such file or directory\n"),
            std::string::npos)
      << captured.text();
}

TEST(DisplayAdapters, MissingRootGivesAnErrorAndNoAdapters) {
  // Starts with one element, so the final check proves that the list is emptied even when the call
  // fails.
  std::vector<platform::DisplayAdapter> adapters(1);
  EXPECT_NE(platform::listDisplayAdapters(&adapters, "/no/such/sysfs"), 0);
  EXPECT_TRUE(adapters.empty());
}

TEST(DisplayAdapters, DeviceWithoutIdentificationIsLeftOut) {
  ScratchDir sysfs;
  writeTree(sysfs.path(), "0000:05:00.0/class", "0x030000\n");
  // The class says display, but there is no device file. The entry is dropped without failing the
  // listing, which still returns 0.
  writeTree(sysfs.path(), "0000:05:00.0/vendor", "0x10de\n");
  std::vector<platform::DisplayAdapter> adapters;
  EXPECT_EQ(platform::listDisplayAdapters(&adapters, sysfs.path().c_str()), 0);
  EXPECT_TRUE(adapters.empty());
}

}  // namespace
