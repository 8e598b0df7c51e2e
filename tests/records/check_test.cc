// vantrel-records check as script_validator runs it: exit status and the
// "file:line: reason" lines on stderr.
#include <gtest/gtest.h>

#include "records_test_support.h"

namespace {

const std::string kHeader =
    "10:51:06 (7134): method 3;2098\nLongueur_wu;40\nCredit_cycle;7.000000;8\n";

TEST(Check, ExitStatusTellsWellFormedMalformedAndUnreadable) {
  ScratchDir scratch;
  std::string good = sourceData("sandbox-8-cycles.txt");
  std::string restarted = sourceData("sandbox-restarted.txt");
  std::string cut = scratch.file("cut.txt");
  writeFile(cut, readFile(good) + "1797418317;New_wu;Sandbox Pro");
  std::string bad = scratch.file("bad.txt");
  writeFile(bad, kHeader + "10:51:06 (7134): cycle1\n1797418266;delai;P;a|A;;1;2;3\n");
  std::string empty = scratch.file("empty.txt");
  writeFile(empty, "");
  std::string missing = scratch.file("missing.txt");

  struct Case {
    std::vector<std::string> files;
    int status;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {{good}, 0, {}},
      {{good, restarted, cut, sourceData("real-client-odd-names.txt")}, 0, {}},
      {{good, bad}, 1, {bad + ":5: delai record has 8 fields"}},
      {{empty}, 1, {empty + ":0: no complete line"}},
      // A file that cannot be read now makes the verdict wait, whatever the
      // others hold.
      {{bad, missing}, 3, {bad + ":5:", missing + ": missing"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    SCOPED_TRACE(c.files.back());
    ToolResult result = runTool(args);
    EXPECT_EQ(result.status, c.status) << result.standardError;
    for (const std::string& message : c.messages) {
      EXPECT_NE(result.standardError.find(message), std::string::npos) << result.standardError;
    }
    if (c.messages.empty()) {
      EXPECT_EQ(result.standardError, "");
    }
  }
}

TEST(Check, WrongCommandLineIsAUsageError) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"check"}, {"load", "db"}, {"frobnicate", "x"}}) {
    ToolResult result = runTool(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.standardError.find("usage:"), std::string::npos);
  }
}

}  // namespace
