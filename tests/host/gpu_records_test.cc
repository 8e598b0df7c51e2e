// The GPU records step against the fake GUI RPC server: which source the
// records come from depends on the client's version and coprocessors.
#include "host/gpu_records.h"

#include <gtest/gtest.h>

#include <string>

#include "client/client_link.h"
#include "host/fake_gpu_libraries.h"
#include "host/host_values.h"
#include "output/result_writer.h"
#include "state/process.h"
#include "support/fake_clock.h"
#include "support/fake_rpc_server.h"
#include "support/process_reset.h"
#include "support/scratch_dir.h"
#include "support/stderr_capture.h"

namespace {

// Only the major number varies, since it alone decides where the records come from; minor and
// release stay fixed at 20 and 5.
std::string versionReply(int major) {
  return "<boinc_gui_rpc_reply>\n<server_version>\n   <major>" + std::to_string(major) +
         "</major>\n   <minor>20</minor>\n   <release>5</release>\n</server_version>\n"
         "</boinc_gui_rpc_reply>\n";
}

// Pastes coprocs unchanged between the coprocs tags, so each element passed in must bring its own
// final newline. Two elements are given by joining their strings, as oneAti + twoNvidia does.
std::string hostInfoReply(const std::string& coprocs) {
  return "<boinc_gui_rpc_reply>\n<host_info>\n    <p_ncpus>2</p_ncpus>\n"
         "    <p_model>Intel(R) Xeon(R)</p_model>\n    <coprocs>\n" +
         coprocs + "    </coprocs>\n</host_info>\n</boinc_gui_rpc_reply>\n";
}

// The clock rate is in kHz and not a whole number of MHz, so the conversion shows that it
// truncates: 1733500 / 1000 is 1733.5, and the records expect 1733, not 1734.
const std::string oneNvidia =
    "<coproc_cuda>\n<count>1</count>\n<name>GeForce GTX 1080</name>\n"
    "<clockRate>1733500</clockRate>\n<multiProcessorCount>20</multiProcessorCount>\n"
    "</coproc_cuda>\n";
// A single element with a count of 2 is how the report states two equal GPUs. Version 6 handling
// then writes no NVIDIA record at all and logs the count.
const std::string twoNvidia =
    "<coproc_cuda>\n<count>2</count>\n<name>Tesla K80</name>\n"
    "<clockRate>823500</clockRate>\n<multiProcessorCount>13</multiProcessorCount>\n"
    "</coproc_cuda>\n";
// Unlike the NVIDIA element this one has a target, which becomes the fifth field of the record (8
// instead of -1), and its clock of 850 is written without conversion.
const std::string oneAti =
    "<coproc_ati>\n<count>1</count>\n<name>Cypress</name>\n<target>8</target>\n"
    "<engineClock>850</engineClock>\n<numberOfSIMD>20</numberOfSIMD>\n</coproc_ati>\n";

const std::string absent = "/nonexistent/libvendor.so";

// Each test gets its own result file, RPC server and clock, while the run parameters, client link
// and host values are shared by the process. That shared state is put back both before and after a
// test, so the order of tests does not matter.
class GpuRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(resultWriterOpen(resultFile(), dir.file("out").c_str(), "wb"), 0);
    runParams().guiRpcPort = server.port();
    // A failure time left by an earlier test would otherwise be taken for one of this test, and
    // two tests check this very field.
    clientLink().lastFailedRequestTime = 0;
    hostValues().gpuInventory.clear();
    hostValues().gpuMessages.clear();
    clientLink().clientHostInfo.clear_host_info();
    // These are plain pointers into the constant above, which outlives every fixture. Tests that
    // want a working library copy noLibraries and replace single paths.
    noLibraries.nvidia = absent.c_str();
    noLibraries.cal = absent.c_str();
    noLibraries.openCl = absent.c_str();
  }
  // The file is closed here, while the scratch directory still exists: the fixture's members are
  // destroyed only after TearDown.
  void TearDown() override {
    resultWriterClose(resultFile());
    resetProcessState();
    clientLink().lastFailedRequestTime = 0;
    hostValues().gpuInventory.clear();
    hostValues().gpuMessages.clear();
  }

  // Flushes first, because records still held in the writer's buffer would be missing from the
  // file. It returns everything written since the file was last opened, not just the latest call's
  // output.
  std::string written() {
    resultFlush();
    return readFile(dir.file("out"));
  }

  ScratchDir dir;
  FakeRpcServer server;
  FakeClock clock;
  // Declared after the clock it refers to, so it is destroyed first and never outlives that clock.
  FakeClockGuard clockGuard{clock};
  GpuLibraries noLibraries;
};

}  // namespace

// A version 6 client's own report: one GPU per vendor, any other count
// logged (0 included), the NVIDIA clock turned from kHz into MHz.
TEST_F(GpuRecords, Version6WritesTheClientsOwnGpus) {
  server.reply("exchange_versions", versionReply(6));
  struct Case {
    const char* what;
    std::string coprocs;
    std::string records;
    std::string logged;
    std::string notLogged;
  } cases[] = {
      {"one NVIDIA GPU", oneNvidia, "GPU;NVIDIA;0;GeForce GTX 1080;-1;20;1733\n",
       " Nombre de GPU ATI/AMD non conforme: 0\n", "NVIDIA non conforme"},
      {"one ATI GPU, two NVIDIA", oneAti + twoNvidia, "GPU;ATI/AMD;0;Cypress;8;20;850\n",
       " Nombre de GPU NVIDIA non conforme: 2\n", "ATI/AMD non conforme"},
  };
  // In the first case no ATI element is present, so its count of 0 is logged while the NVIDIA
  // record is written. In the second the ATI record is written and the NVIDIA count of 2 is
  // logged. Each case also checks that the vendor with exactly one GPU is not complained about.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.reply("get_host_info", hostInfoReply(c.coprocs));
    // The server counts requests over the whole test, so the check needs the difference: each case
    // adds two version exchanges, and the total after the second case would be 4.
    int exchangesBefore = server.requestCount("exchange_versions");
    StderrCapture log;
    writeGpuRecords(noLibraries);
    EXPECT_EQ(written(), c.records);
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find(c.notLogged), std::string::npos) << log.text();
    EXPECT_EQ(server.requestCount("exchange_versions") - exchangesBefore, 2);
    EXPECT_TRUE(hostValues().gpuMessages.empty()) << "no own detection for version 6";
    // Opening with "wb" empties the file, so the next case's written() does not return this case's
    // records too.
    ASSERT_EQ(resultWriterOpen(resultFile(), dir.file("out").c_str(), "wb"), 0);
  }
}

// Without a coprocessor in the client's report nothing is detected, even on
// a host whose vendor libraries would find GPUs.
TEST_F(GpuRecords, NoCoprocessorMeansNoDetection) {
  server.reply("exchange_versions", versionReply(7));
  server.reply("get_host_info", readTestData("rpc/get_host_info.xml"));
  FakeCudaSetup cuda;
  // The fake library does offer a GPU, so empty results can only mean that the detection was not
  // run.
  cuda.count = 1;
  cuda.devices = {{"GeForce GTX 1080", 1733500, 20}};
  std::string cudaLibrary = fakeGpuLibrary("fake_cuda");
  ASSERT_TRUE(setUpFakeCuda(cudaLibrary, cuda));
  GpuLibraries libraries = noLibraries;
  libraries.nvidia = cudaLibrary.c_str();

  writeGpuRecords(libraries);
  EXPECT_EQ(written(), "");
  // The host info is looked at first: without a coprocessor in it, not even the client's version
  // is asked for.
  EXPECT_EQ(server.requestCount("exchange_versions"), 0);
  EXPECT_TRUE(hostValues().gpuInventory.empty());
  EXPECT_TRUE(hostValues().gpuMessages.empty());
}

// The reported GeForce only opens the way to the host's own detection and is not written itself.
// The lines come in probing order, NVIDIA, ATI, OpenCL, and one version exchange is enough here,
// against two for version 6.
TEST_F(GpuRecords, Version7WithoutVendorLibrariesWritesTheThreeLines) {
  server.reply("exchange_versions", versionReply(7));
  server.reply("get_host_info", hostInfoReply(oneNvidia));
  writeGpuRecords(noLibraries);
  EXPECT_EQ(written(), "No NVIDIA library found\nNo ATI library found.\nNo OpenCL library found\n");
  EXPECT_EQ(server.requestCount("exchange_versions"), 1);
}

// Records first, then the messages exactly as they are, even when a device
// name holds a "%".
TEST_F(GpuRecords, Version7WritesOwnDetectionVerbatim) {
  server.reply("exchange_versions", versionReply(7));
  server.reply("get_host_info", hostInfoReply(oneNvidia));
  FakeCudaSetup cuda;
  cuda.count = 1;
  // If a record or message were used as a printf format instead of an argument, "%s" and "%d"
  // would be replaced or read arguments that do not exist.
  cuda.devices = {{"GTX %s %d", 1733500, 20}};
  std::string cudaLibrary = fakeGpuLibrary("fake_cuda");
  ASSERT_TRUE(setUpFakeCuda(cudaLibrary, cuda));
  FakeClSetup openCl;
  openCl.platformCount = 1;
  FakeClPlatform platform;
  platform.deviceCount = 2;
  // The first device repeats the name the CUDA library gives, so it turns into the "already
  // detected" message instead of a second record. The other is new: its vendor text is shortened
  // to "Intel", its numbering starts at 0 and, having no known chip family, it gets target -1.
  platform.devices = {{"GTX %s %d", "NVIDIA Corporation", 20, 1733},
                      {"Iris Xe", "Intel(R) Corporation", 96, 1300}};
  openCl.platforms = {platform};
  std::string openClLibrary = fakeGpuLibrary("fake_opencl");
  ASSERT_TRUE(setUpFakeCl(openClLibrary, openCl));
  GpuLibraries libraries = noLibraries;
  libraries.nvidia = cudaLibrary.c_str();
  libraries.openCl = openClLibrary.c_str();

  writeGpuRecords(libraries);
  EXPECT_EQ(written(),
            "GPU;NVIDIA;0;GTX %s %d;-1;20;1733\n"
            "GPU;Intel;0;Iris Xe;-1;96;1300\n"
            "No ATI library found.\n"
            "Device GTX %s %d already detected as NVIDIA GTX %s %d\n");
}

TEST_F(GpuRecords, OtherVersionsWriteNothing) {
  server.reply("get_host_info", hostInfoReply(oneNvidia));
  // 5 and 8 lie just outside the two handled versions, and 0 stands below both. The host info
  // names a GPU throughout, so the version alone keeps the output and the log empty.
  for (int major : {5, 8, 0}) {
    SCOPED_TRACE(major);
    server.reply("exchange_versions", versionReply(major));
    StderrCapture log;
    writeGpuRecords(noLibraries);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(log.text(), "");
  }
  EXPECT_TRUE(hostValues().gpuMessages.empty());
}

TEST_F(GpuRecords, FailedHostInfoIsLoggedAndTimed) {
  // Replaces the fake server's port by one where nobody listens, so the request for the host info
  // fails.
  runParams().guiRpcPort = unusedLoopbackPort();
  StderrCapture log;
  writeGpuRecords(noLibraries);
  EXPECT_EQ(written(), "");
  EXPECT_NE(log.text().find(" Erreur reception host_info\n"), std::string::npos) << log.text();
  // An exact comparison works because the failure is stamped from the fake clock, not from real
  // time.
  EXPECT_EQ(clientLink().lastFailedRequestTime, clock.seconds());
  EXPECT_TRUE(hostValues().gpuMessages.empty());
}

TEST_F(GpuRecords, SuccessfulHostInfoClearsTheFailureTime) {
  server.reply("get_host_info", readTestData("rpc/get_host_info.xml"));
  // The old value is not 0, so the final check shows that the successful request reset it. No
  // version reply is prepared, because this host info holds no coprocessor and the version is not
  // requested.
  clientLink().lastFailedRequestTime = clock.seconds() - 100;
  writeGpuRecords(noLibraries);
  EXPECT_EQ(clientLink().lastFailedRequestTime, 0);
}
