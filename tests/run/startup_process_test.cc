// Start-up as real processes of the built program, in scratch directories.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "run/startup.h"
#include "support/child_process.h"
#include "support/fake_rpc_server.h"
#include "support/scratch_dir.h"
#include "support/stderr_capture.h"

namespace {

const std::regex kClockHeader(R"(\d\d:\d\d:\d\d \(\d+\): method 3;-?\d+)");

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

struct HeaderCase {
  const char* name;
  std::vector<std::string> options;
  const char* lengthLine;
  const char* creditLine;
};

class HeaderRecords : public ::testing::TestWithParam<HeaderCase> {};

// The headers are flushed before the first cycle; the task is stopped as soon
// as they are there, whatever its cycle settings.
TEST_P(HeaderRecords, FreshTaskBeginsWithTheThreeHeaders) {
  ScratchDir dir;
  std::vector<std::string> arguments = {"-t", dir.path(), "-p", "1"};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  int pid = startChild(VANTREL_EXE, arguments, dir.path());
  bool written = waitFor([&] { return lines(readFile(dir.file("out"))).size() >= 3; }, 30);
  ::kill(pid, SIGKILL);
  waitChild(pid, 30);
  ASSERT_TRUE(written) << readFile(dir.file("stderr.txt"));

  std::vector<std::string> out = lines(readFile(dir.file("out")));
  EXPECT_TRUE(std::regex_match(out[0], kClockHeader)) << out[0];
  EXPECT_EQ(out[1], GetParam().lengthLine);
  EXPECT_EQ(out[2], GetParam().creditLine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderRecords,
    ::testing::Values(
        HeaderCase{"defaults", {}, "Longueur_wu;10800", "Credit_cycle;7.000000;180"},
        HeaderCase{"lengthAndCount",
                   {"-c", "30", "-n", "4"},
                   "Longueur_wu;120",
                   "Credit_cycle;7.000000;4"},
        HeaderCase{"credit", {"-g", "2.5"}, "Longueur_wu;10800", "Credit_cycle;2.500000;180"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(StartUp, ProcessorClockHeaderIsMeasured) {
  ScratchDir dir;
  FakeRpcServer client;
  serveIdleClient(client);
  ChildResult run = runChild(
      VANTREL_EXE, {"-t", dir.path(), "-n", "0", "-p", std::to_string(client.port())}, dir.path());
  ASSERT_EQ(run.exitStatus, 0);
  std::string first = lines(readFile(dir.file("out"))).at(0);
#if defined(__x86_64__)
  EXPECT_EQ(first.find(";0"), std::string::npos) << "x86-64 has a time-stamp counter: " << first;
#endif
}

TEST(StartUp, RestartAppendsAndRepeatsTheHeaders) {
  ScratchDir dir;
  FakeRpcServer client;
  serveIdleClient(client);
  std::string port = std::to_string(client.port());
  writeFile(dir.file("out"), "earlier;record\n");
  // Without a checkpoint the task is fresh: the file left there is emptied.
  ASSERT_EQ(runChild(VANTREL_EXE, {"-t", dir.path(), "-n", "1", "-c", "1", "-p", port}, dir.path())
                .exitStatus,
            0);
  std::vector<std::string> fresh = lines(readFile(dir.file("out")));
  ASSERT_GE(fresh.size(), 3u);
  EXPECT_TRUE(std::regex_match(fresh[0], kClockHeader));

  // With a checkpoint the task is resumed: earlier records stay in front.
  writeFile(dir.file("out"), "earlier;record\n");
  writeFile(dir.file("checkpoint"), "1\n1700000000\n1700000000\n");
  ASSERT_EQ(runChild(VANTREL_EXE, {"-t", dir.path(), "-n", "1", "-c", "1", "-p", port}, dir.path())
                .exitStatus,
            0);
  std::vector<std::string> resumed = lines(readFile(dir.file("out")));
  ASSERT_GE(resumed.size(), 4u);
  EXPECT_EQ(resumed[0], "earlier;record");
  EXPECT_TRUE(std::regex_match(resumed[1], kClockHeader));
  EXPECT_EQ(resumed[2], "Longueur_wu;1");
  EXPECT_EQ(resumed[3], "Credit_cycle;7.000000;1");
}

TEST(StartUp, UnopenableResultFileEndsWithStatusOne) {
  ScratchDir dir;
  ::mkdir(dir.file("out").c_str(), 0755);  // a directory cannot be opened as the result file
  ChildResult run = runChild(VANTREL_EXE, {"-t", dir.path()}, dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  // After the runtime's initialisation, standard error goes to stderr.txt.
  std::vector<std::string> log = lines(readFile(dir.file("stderr.txt")));
  std::vector<std::string> failure;
  for (const std::string& line : log)
    if (line.find("output open failed") != std::string::npos || !failure.empty())
      failure.push_back(line);
  ASSERT_EQ(failure.size(), 3u) << readFile(dir.file("stderr.txt"));
  EXPECT_TRUE(
      std::regex_match(failure[0], std::regex(R"(\d\d:\d\d:\d\d \(\d+\): output open failed:)")));
  EXPECT_TRUE(std::regex_match(
      failure[1],
      std::regex(R"(\d\d:\d\d:\d\d \(\d+\): resolved name out, retval Unknown error -108)")))
      << failure[1];
  EXPECT_EQ(failure[2], "open: Is a directory");
}

}  // namespace

// A slot whose working directory cannot be read (here: removed under the
// process) still finds the client's files two levels up; the failure is
// logged with the system's own reason, and no path leads to the file
// system's root.
TEST(StartUp, UnreadableWorkingDirectoryLeavesTheDataDirectoryRelativeToTheSlot) {
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  std::string gone;
  {
    ScratchDir dir;
    gone = dir.file("slots/3");
    makeDirectories(gone);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
  }  // the scratch directory, slot included, is removed here
  StderrCapture captured;
  std::string dataDir = clientDataDirectory();
  ASSERT_EQ(::chdir(here), 0);
  EXPECT_EQ(dataDir, "../..");
  EXPECT_TRUE(std::regex_match(
      captured.text(),
      std::regex(
          R"(\d\d:\d\d:\d\d \(\d+\): Erreur repertoire de travail: No such file or directory\n)")))
      << captured.text();
}
