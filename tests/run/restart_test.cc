// A whole task killed in the middle of its run and started again, as the BOINC
// client does: the result file keeps what was flushed, the headers repeat, and
// the cycles continue from the checkpoint.
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/fake_rpc_server.h"
#include "support/scratch_dir.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      result.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return result;
}

int cycleNumber(const std::string& line) {
  std::smatch match;
  if (!std::regex_match(line, match, std::regex(R"(\d\d:\d\d:\d\d \(\d+\): cycle(\d+))"))) return 0;
  return std::stoi(match[1]);
}

bool isClockHeader(const std::string& line) { return line.find(": method 3;") != std::string::npos; }

TEST(TaskRestart, KilledTaskResumesFromItsCheckpoint) {
  FakeRpcServer client;
  serveIdleClient(client);

  ScratchDir dir;
  std::vector<std::string> arguments = {"-t", dir.path(), "-p", std::to_string(client.port()), "-c", "1", "-n", "4"};
  int pid = startChild(VANTREL_EXE, arguments, dir.path());
  bool twoCycles = waitFor([&] { return readFile(dir.file("checkpoint")).rfind("2\n", 0) == 0; }, 60);
  ::kill(pid, SIGKILL);
  waitChild(pid, 30);
  ASSERT_TRUE(twoCycles) << readFile(dir.file("stderr.txt"));
  std::string firstEpisode = readFile(dir.file("out"));

  ChildResult second = runChild(VANTREL_EXE, arguments, dir.path(), 60);
  EXPECT_EQ(second.exitStatus, 0) << readFile(dir.file("stderr.txt"));

  std::string out = readFile(dir.file("out"));
  ASSERT_EQ(out.compare(0, firstEpisode.size(), firstEpisode), 0) << "the first episode's records stay in front";
  std::vector<std::string> all = lines(out);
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
