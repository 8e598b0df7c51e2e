// A whole task killed in the middle of its run and started again, as the BOINC
// client does: the result file keeps what was flushed, the headers repeat, and
// the cycles continue from the checkpoint.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/fake_rpc_server.h"
#include "support/scratch_dir.h"

namespace {

int cycleNumber(const std::string& line) {
  std::smatch match;
  if (!std::regex_match(line, match, std::regex(R"(\d\d:\d\d:\d\d \(\d+\): cycle(\d+))"))) return 0;
  return std::stoi(match[1]);
}

bool isClockHeader(const std::string& line) {
  return line.find(": method 3;") != std::string::npos;
}

TEST(TaskRestart, KilledTaskResumesFromItsCheckpoint) {
  FakeRpcServer client;
  serveIdleClient(client);

  ScratchDir dir;
  std::vector<std::string> arguments = {"-t", dir.path(), "-p", std::to_string(client.port()),
                                        "-c", "1",        "-n", "4"};
  int pid = startChild(VANTREL_EXE, arguments, dir.path());
  bool twoCycles =
      waitFor([&] { return readFile(dir.file("checkpoint")).rfind("2\n", 0) == 0; }, 60);
  ::kill(pid, SIGKILL);
  waitChild(pid, 30);
  ASSERT_TRUE(twoCycles) << readFile(dir.file("stderr.txt"));
  std::string firstEpisode = readFile(dir.file("out"));

  ChildResult second = runChild(VANTREL_EXE, arguments, dir.path(), 60);
  EXPECT_EQ(second.exitStatus, 0) << readFile(dir.file("stderr.txt"));

  std::string out = readFile(dir.file("out"));
  ASSERT_EQ(out.compare(0, firstEpisode.size(), firstEpisode), 0)
      << "the first episode's records stay in front";
  std::vector<std::string> all = completeLines(out);
  std::vector<int> headers;
  for (size_t i = 0; i < all.size(); ++i)
    if (isClockHeader(all[i])) headers.push_back(static_cast<int>(i));
  ASSERT_EQ(headers.size(), 2u) << out;
  EXPECT_EQ(all[headers[1] + 1], "Longueur_wu;4");

  std::vector<int> before, after;
  for (int i = 0; i < static_cast<int>(all.size()); ++i) {
    int n = cycleNumber(all[i]);
    if (n != 0) (i < headers[1] ? before : after).push_back(n);
  }
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(before[0], 1);
  EXPECT_EQ(before[1], 2);
  // A cycle cut short by the kill starts again under its own number.
  ASSERT_FALSE(after.empty()) << out;
  EXPECT_EQ(after.front(), 3);
  EXPECT_EQ(after.back(), 4);
}

}  // namespace

namespace {

// A task restarted after its last cycle, with an idle client: only the
// headers, then the closing records built from what the files carried.
TEST(TaskRestart, CompletedTaskWritesOnlyHeadersAndClosingRecords) {
  FakeRpcServer client;
  serveIdleClient(client);
  ScratchDir dir;
  writeFile(dir.file("checkpoint"), "2\n1700000100\n1700000000\n");
  writeFile(dir.file("cache"),
            "Result\tr1\tcpu|P|app|App;x86_64-pc-linux-gnu;\n"
            "Dl_app\tapp\tP;app|App;100.000000\n"
            "Last_new_wu\t1700000000\n"
            "Run\tr1;cpu|P|app|App;x86_64-pc-linux-gnu;\t5.500000\n");
  ChildResult run = runChild(
      VANTREL_EXE, {"-t", dir.path(), "-p", std::to_string(client.port()), "-n", "2", "-c", "1"},
      dir.path());
  ASSERT_EQ(run.exitStatus, 0) << readFile(dir.file("stderr.txt"));

  std::vector<std::string> out = completeLines(readFile(dir.file("out")));
  ASSERT_EQ(out.size(), 5u) << readFile(dir.file("out"));
  EXPECT_TRUE(isClockHeader(out[0]));
  EXPECT_EQ(out[1], "Longueur_wu;2");
  EXPECT_EQ(out[2], "Credit_cycle;7.000000;2");
  EXPECT_EQ(out[3], "1700000100;Dl_app;P;app|App;100.000000;");
  EXPECT_EQ(out[4], "1700000100;run;r1;cpu|P|app|App;x86_64-pc-linux-gnu;;5");

  std::string cache = readFile(dir.file("cache"));
  EXPECT_EQ(cache.find("Run\t"), std::string::npos) << cache;
  EXPECT_NE(cache.find("Result\tr1\t"), std::string::npos) << cache;
  EXPECT_EQ(readFile(dir.file("checkpoint")).substr(0, 2), "2\n");
}

}  // namespace
