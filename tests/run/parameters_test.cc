/*
 * Table tests for the two ways a task learns its settings: parseOptions reads them from the
 * command line and findDataDirectory derives the client's directory from the working directory.
 * Each option row goes through parse, which builds an argument vector and scans it into a fresh
 * RunParameters, so options a row leaves out show their defaults. The scan rejects nothing:
 * unknown words are passed over and unreadable numbers become 0.
 */
#include "run/parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/process.h"

namespace {

RunParameters parse(std::vector<std::string> arguments) {
  // Fills the program name's place at index 0. It must precede the loop below, since inserting
  // moves the strings and would invalidate pointers already taken from them.
  arguments.insert(arguments.begin(), "vantrel");
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  RunParameters params;
  parseOptions(static_cast<int>(argv.size()), argv.data(), params);
  return params;
}

// Command-line arguments with the complete set of values expected from them. The test compares
// every value, so a row also shows that its options leave the others alone.
struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  int port;
  int length;
  int count;
  double credit;
  bool testMode;
  const char* dataDir;
};

class OptionScan : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionScan, ReadsParameters) {
  const OptionCase& c = GetParam();
  RunParameters p = parse(c.arguments);
  EXPECT_EQ(p.guiRpcPort, c.port);
  EXPECT_EQ(p.cycleLength, c.length);
  EXPECT_EQ(p.cycleCount, c.count);
  EXPECT_DOUBLE_EQ(p.creditPerCycle, c.credit);
  EXPECT_EQ(p.testMode, c.testMode);
  EXPECT_EQ(p.clientDataDir, c.dataDir);
}

// In valueTriedAgainstLaterOptions, "-p" takes "-c" as its value and reads it as 0; "-c" is then
// recognised in its own right and takes 30. The result is port 0 and length 30. In
// optionAsLastArgumentIgnored, the final "-c" has no value after it, so the length stays 60.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionScan,
    ::testing::Values(
        OptionCase{"defaults", {}, 31416, 60, 180, 7.0, false, ""},
        OptionCase{"lengthThenCount", {"-c", "30", "-n", "4"}, 31416, 30, 4, 7.0, false, ""},
        OptionCase{"countThenLength", {"-n", "4", "-c", "30"}, 31416, 30, 4, 7.0, false, ""},
        OptionCase{"allOptions",
                   {"-p", "5000", "-c", "2", "-n", "3", "-g", "2.5", "-t", "C:/BOINC/data"},
                   5000,
                   2,
                   3,
                   2.5,
                   true,
                   "C:/BOINC/data"},
        OptionCase{"repeatedKeepsLast", {"-n", "4", "-n", "9"}, 31416, 60, 9, 7.0, false, ""},
        OptionCase{"unknownIgnored", {"-x", "7", "plain", "-n", "2"}, 31416, 60, 2, 7.0, false, ""},
        OptionCase{
            "upperCaseIsNotAnOption", {"-P", "99", "-N", "3"}, 31416, 60, 180, 7.0, false, ""},
        OptionCase{"atoiLeadingDigits", {"-c", "12abc"}, 31416, 12, 180, 7.0, false, ""},
        OptionCase{"atoiBlankAndSign", {"-n", " -3"}, 31416, 60, -3, 7.0, false, ""},
        OptionCase{"atoiNoDigits", {"-p", "x"}, 0, 60, 180, 7.0, false, ""},
        OptionCase{"atofReading", {"-g", "1.5e1xyz"}, 31416, 60, 180, 15.0, false, ""},
        OptionCase{"portZeroKept", {"-p", "0"}, 0, 60, 180, 7.0, false, ""},
        OptionCase{"optionAsLastArgumentIgnored", {"-n", "5", "-c"}, 31416, 60, 5, 7.0, false, ""},
        // An option's value is itself tried against the later options.
        OptionCase{"valueTriedAgainstLaterOptions", {"-p", "-c", "30"}, 0, 30, 180, 7.0, false, ""},
        OptionCase{"testModeDirUnchanged",
                   {"-t", "C:\\BOINC\\data"},
                   31416,
                   60,
                   180,
                   7.0,
                   true,
                   "C:\\BOINC\\data"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// A slot's working directory and the data directory expected from it.
struct DirectoryCase {
  const char* workingDirectory;
  const char* dataDirectory;
};

class DataDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DataDirectory, TwoLevelsAboveTheSlot) {
  EXPECT_EQ(findDataDirectory(GetParam().workingDirectory), GetParam().dataDirectory);
}

// Two trailing components are removed: "D:/BOINC/slots/12" loses "12", then "slots". A path with
// fewer separators loses what it can, so "one/level" becomes "one" and "noseparator" comes back
// whole.
INSTANTIATE_TEST_SUITE_P(
    Table, DataDirectory,
    ::testing::Values(DirectoryCase{"C:/ProgramData/BOINC/slots/3", "C:/ProgramData/BOINC"},
                      DirectoryCase{"D:/BOINC/slots/12", "D:/BOINC"},
                      DirectoryCase{"/var/lib/boinc-client/slots/0", "/var/lib/boinc-client"},
                      DirectoryCase{"noseparator", "noseparator"},
                      DirectoryCase{"one/level", "one"}));

}  // namespace
