// Reading the state files back: every rule of the cache lines and the
// checkpoint's three numbers, and files no save of this application writes
// (lines of many megabytes, bytes that are not text, words for numbers).
// Loading never fails and keeps every well-formed line; what the files carry
// comes back out of a save whole, whatever bytes its names hold.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "state/cache_text.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/process_reset.h"
#include "support/scratch_dir.h"

namespace {

// The state loadCache makes of content, as the cache text it would save.
std::string loaded(const std::string& content) {
  ScratchDir dir;
  writeFile(dir.file("cache"), content);
  // loadCache adds to the process-wide state, so each call starts from an empty one and leaves an
  // empty one behind.
  collectionState() = CollectionState();
  FILE* file = std::fopen(dir.file("cache").c_str(), "rb");
  EXPECT_NE(file, nullptr);
  // ASSERT_NE needs a function that returns void, so the failure is recorded above and the
  // function leaves by hand. No case expects an empty string, since even an empty state gives a
  // Last_new_wu line.
  if (file == nullptr) return "";
  loadCache(file);
  std::fclose(file);
  std::string text = cacheText(collectionState());
  collectionState() = CollectionState();
  return text;
}

// The largest double as "%f" writes it: 309 digits and six decimals.
std::string largestDouble() {
  // The text needs 316 characters and the closing NUL, so 400 leave room for both.
  char text[400];
  std::snprintf(text, sizeof text, "%f", DBL_MAX);
  return text;
}

// One input and its expected result, for the table of rules and for the loop over the huge inputs.
// In the table the name becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct ReadCase {
  const char* name;
  // A std::string rather than a C string, because some inputs contain NUL bytes.
  std::string lines;
  std::string loadedAs;  // the cache text of the state the lines load into
};

// GoogleTest calls this when it prints a parameter. Without it the raw bytes of the case would end
// up in the test output.
void PrintTo(const ReadCase& readCase, std::ostream* out) { *out << readCase.name; }

// The instantiated suite is called Rules/CacheReading, so the plain TEST further down that also
// uses the name CacheReading belongs to a separate suite.
class CacheReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CacheReading, LoadsTheExpectedMembers) {
  EXPECT_EQ(loaded(GetParam().lines), GetParam().loadedAs);
}

// What an empty state saves. Where it stands in an expected text follows the order of a save:
// Delai, Check, Result, File, Nb_file_result and New wu lines come before it, Active_project and
// Run lines after it.
const std::string kNothing = "Last_new_wu\t0\n";
// This line and the next two surround a bad one. They are spelled exactly as a save writes them
// and stand in its order, so joined together they are both a valid input and its own expected
// result. The line before shows that earlier entries are kept, the later ones that reading resumes
// at the next line feed.
const std::string kBefore = "Delai\tbefore\t1700000000;1700600000\n";
const std::string kAfter = "Run\tafter;d\t2.500000\n";
const std::string kLastNewWu = "Last_new_wu\t1700000000\n";

// Each input is loaded and saved again as text, so an expected text shows the normal form: "
// 7.25x" becomes 7.250000, and "-3.9" read as an integer becomes -3. A later line replaces an
// earlier one even when its value is no number: 99 followed by "soon" gives 0. The NUL case passes
// its length, 23, because the constructor would otherwise stop at the NUL. A number too large for
// a double becomes the largest one; an infinity would be saved as "inf", which reads back as 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, CacheReading,
    ::testing::Values(
        ReadCase{"threeFields", "Delai\twu\t1;2\n", "Delai\twu\t1;2\n" + kNothing},
        ReadCase{"runOfTabsBeforeTheSecondField", "Delai\t\t\twu\tv\n",
                 "Delai\twu\tv\n" + kNothing},
        ReadCase{"leadingTabs", "\t\tDelai\twu\tv\n", "Delai\twu\tv\n" + kNothing},
        ReadCase{"furtherTabsBelongToTheValue", "Check\twu\ta\t\tb\t\n",
                 "Check\twu\ta\t\tb\t\n" + kNothing},
        ReadCase{"tabInAMapKeySplitsIt", "Delai\tk\tx\tv\n", "Delai\tk\tx\tv\n" + kNothing},
        ReadCase{"emptyValueIgnored", "Delai\twu\t\n", kNothing},
        ReadCase{"twoFieldMapLineIgnored", "Delai\twu\n", kNothing},
        ReadCase{"keyNameAloneIgnored", "Delai\n\n\t\t\n", kNothing},
        ReadCase{"laterDuplicateWins", "Result\twu\tfirst\nResult\twu\tsecond\n",
                 "Result\twu\tsecond\n" + kNothing},
        ReadCase{"unknownKeyIgnored", "Unknown\twu\tv\ndelai\twu\tv\nNew_wu\tp\t1\n", kNothing},
        ReadCase{"activeProjectThreeFields", "Active_project\tProj\textra\n",
                 kNothing + "Active_project\tProj\n"},
        ReadCase{"activeProjectsInFileOrder", "Active_project\tB\nActive_project\tA\n",
                 kNothing + "Active_project\tB\nActive_project\tA\n"},
        ReadCase{"activeProjectEmpty", "Active_project\t\n", kNothing},
        ReadCase{"lastNewWu", "Last_new_wu\t1700000000\n", "Last_new_wu\t1700000000\n"},
        ReadCase{"lastNewWuThreeFields", "Last_new_wu\t12\t34\n", "Last_new_wu\t12\n"},
        ReadCase{"lastNewWuNotNumeric", "Last_new_wu\t99\nLast_new_wu\tsoon\n", kNothing},
        ReadCase{"doubleNotNumeric", "File\t/f\tbig\n", "File\t/f\t0.000000\n" + kNothing},
        ReadCase{"doubleLeadingNumber", "Run\tk\t 7.25x\n", kNothing + "Run\tk\t7.250000\n"},
        ReadCase{"integerLeadingDigits", "Nb_file_result\twu\t12abc\nNew wu\tp\t-3.9\n",
                 "Nb_file_result\twu\t12\nNew wu\tp\t-3\n" + kNothing},
        ReadCase{"integerNotNumeric", "Nb_file_result\twu\tmany\n",
                 "Nb_file_result\twu\t0\n" + kNothing},
        ReadCase{"anyOrder", "Run\tk\t1\nLast_new_wu\t5\nDelai\twu\tv\n",
                 "Delai\twu\tv\nLast_new_wu\t5\nRun\tk\t1.000000\n"},
        ReadCase{"lastLineWithoutLineFeed", "Delai\twu\tv", "Delai\twu\tv\n" + kNothing},
        ReadCase{"nulEndsItsLineOnly",
                 kBefore + std::string("Result\twu\tdesc\0garbage\n", 23) + kLastNewWu + kAfter,
                 kBefore + "Result\twu\tdesc\n" + kLastNewWu + kAfter},
        ReadCase{"carriageReturnsBelongToTheValue", "Delai\twu\t1;2\r\n",
                 "Delai\twu\t1;2\r\nLast_new_wu\t0\n"},
        ReadCase{"numbersOfGarbageReadAsZero",
                 "File\t/p/in\t\xff\xfe\nNb_file_result\twu\t\x01\x02\nLast_new_wu\t\x80\n",
                 "File\t/p/in\t0.000000\nNb_file_result\twu\t0\nLast_new_wu\t0\n"},
        ReadCase{"cutInTheMiddleOfALine", kBefore + kLastNewWu + "Check\twu\t1;2;3",
                 kBefore + "Check\twu\t1;2;3\n" + kLastNewWu},
        ReadCase{"empty", "", "Last_new_wu\t0\n"},
        // Numbers are decimal text only: what no decimal digits begin reads 0.
        ReadCase{"notANumber", "Run\trk\tnan\nRun\tri\tinf\nRun\trj\t-infinity\n",
                 kNothing + "Run\tri\t0.000000\nRun\trj\t0.000000\nRun\trk\t0.000000\n"},
        ReadCase{"hexadecimalReadsItsLeadingZero", "Run\trh\t0x1p4\nFile\t/f\t0x10\n",
                 "File\t/f\t0.000000\n" + kNothing + "Run\trh\t0.000000\n"},
        ReadCase{"decimalForms",
                 "Run\ta\t1e3\nRun\tb\t.5\nRun\tc\t5.\nRun\td\t1e\nRun\te\t+2.5e-1x\nRun\tf\t-.\n",
                 kNothing + "Run\ta\t1000.000000\nRun\tb\t0.500000\nRun\tc\t5.000000\n"
                            "Run\td\t1.000000\nRun\te\t0.250000\nRun\tf\t0.000000\n"},
        ReadCase{
            "beyondADouble", "Run\tbig\t1e999\nRun\tneg\t-1e999\n",
            kNothing + "Run\tbig\t" + largestDouble() + "\nRun\tneg\t-" + largestDouble() + "\n"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// 10 shifted left by 20 bits is 10485760 bytes.
const std::size_t kTenMegabytes = 10u << 20;

// A series of ten megabytes: far beyond any line buffer.
std::string hugeSeries() {
  std::string series = "i7|Proj|app|App;x86_64-pc-linux-gnu;";
  // The remainder keeps each number at five digits or fewer, so the series ends at most five bytes
  // beyond the limit.
  for (int i = 0; series.size() < kTenMegabytes; ++i) series += ";" + std::to_string(i % 100000);
  return series;
}

// Seeded random bytes of every value, NUL, CR and tab included, and lines of
// any length.
std::string binaryGarbage(unsigned seed, std::size_t size) {
  // The standard fixes the sequence mt19937 gives for a seed, so a failing case fails again with
  // the same bytes.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // Taking the low eight bits gives all 256 values. A megabyte therefore holds about 4096 line
  // feeds, which cut it into many short lines.
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// The well-formed lines around every bad one, and what they load into.
std::string around(const std::string& bad) { return kBefore + bad + "\n" + kLastNewWu + kAfter; }

// Built here rather than in a table of cases, so that megabytes of fixtures
// are made only when this test runs.
TEST(CacheReading, HugeLinesAndBinaryGarbageLeaveTheWellFormedLines) {
  // The expected result wherever the bad line must vanish without a trace.
  const std::string aroundLoaded = kBefore + kLastNewWu + kAfter;
  const std::string series = hugeSeries();
  // Only the first case keeps its long line; the others lack a tab, name an unknown key or are
  // random bytes. In the last case the garbage stands at the end with no line feed added, so
  // reading must also cope with a file that stops inside a bad line.
  const std::vector<ReadCase> cases = {
      {"tenMegabyteValueIsKeptWhole", around("Check\twu_long\t" + series),
       kBefore + "Check\twu_long\t" + series + "\n" + kLastNewWu + kAfter},
      {"tenMegabyteLineWithoutTabIsIgnored", around(std::string(kTenMegabytes, 'x')), aroundLoaded},
      {"tenMegabyteUnknownKeyIsIgnored", around("Checks\twu\t" + std::string(kTenMegabytes, '7')),
       aroundLoaded},
      {"binaryGarbageIsIgnored", around(binaryGarbage(20261216, 1 << 20)), aroundLoaded},
      {"binaryGarbageWithoutLineFeedAtTheEnd",
       kBefore + kLastNewWu + kAfter + binaryGarbage(7, 4096), aroundLoaded},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = loaded(c.lines);
    // Compared by size first: a failure must not print megabytes.
    ASSERT_EQ(text.size(), c.loadedAs.size());
    EXPECT_TRUE(text == c.loadedAs);
  }
}

// Names reach the cache as the client spells them: quotes, brackets and bytes
// of other alphabets (UTF-8 or not) are stored and read back unchanged.
TEST(BadCacheSave, OddNamesAndHugeSeriesComeBackFromASave) {
  ScratchDir dir;
  // The checkpoint goes to the working directory, so the test moves into the scratch directory and
  // has to find its way back.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  runParams().cacheFilePath = dir.file("cache");
  collectionState() = CollectionState();
  // Holds UTF-8 letters followed by bytes that are not valid UTF-8. It has no tab or line feed,
  // since those are the two separators of the format: a tab in a map key would move the rest of
  // the key into the value.
  const std::string odd = "it's \"q\" [0] (x) {y} <z> & $n \xc3\xa9\xe4\xb8\xad \xff\xfe\x80";
  collectionState().CycleCounter = 3;
  collectionState().cycleStartTime = 1700000180;
  collectionState().runStartTime = 1700000000;
  collectionState().checkMap[odd] = hugeSeries();
  collectionState().resultMap[odd] = "cpu;" + odd + ";" + odd + "|" + odd + ";" + odd + ";";
  // The same name is used as key, as value and as part of a longer text, so both fields of a line
  // are covered.
  collectionState().projectMap["http://" + odd + "/"] = odd;
  collectionState().fileMap["/p/" + odd] = 12;
  collectionState().activeProjects.push_back(odd);
  collectionState().runMap[odd + ";d"] = 0.5;
  // Copied before the state is cleared below, as the reference for what the files must give back.
  CollectionState saved = collectionState();
  // The code is only kept here and checked after the directory is restored, because a failing
  // ASSERT returns at once and would leave the process in the scratch directory.
  int code = saveCheckpoint();

  collectionState() = CollectionState();
  // Both files are opened by relative name while the scratch directory is still current. The open
  // streams stay valid after the change back.
  FILE* checkpoint = std::fopen("checkpoint", "r");
  FILE* cache = std::fopen("cache", "rb");
  std::filesystem::current_path(here);
  ASSERT_EQ(code, 0);
  ASSERT_NE(checkpoint, nullptr);
  ASSERT_NE(cache, nullptr);
  // Both loaders fill the same state, each with its own members, so neither may clear what the
  // other has read.
  loadCheckpoint(checkpoint);
  loadCache(cache);
  std::fclose(checkpoint);
  std::fclose(cache);

  EXPECT_EQ(collectionState().CycleCounter, 3);
  EXPECT_EQ(collectionState().cycleStartTime, 1700000180);
  // Compared as a plain truth value, because EXPECT_EQ would print the ten-megabyte series on a
  // failure. The maps below are small enough to print.
  EXPECT_TRUE(collectionState().checkMap == saved.checkMap);
  EXPECT_EQ(collectionState().resultMap, saved.resultMap);
  EXPECT_EQ(collectionState().projectMap, saved.projectMap);
  EXPECT_EQ(collectionState().fileMap, saved.fileMap);
  EXPECT_EQ(collectionState().activeProjects, saved.activeProjects);
  EXPECT_EQ(collectionState().runMap, saved.runMap);
  collectionState() = CollectionState();
  resetProcessState();
}

// The content of a checkpoint and the three numbers it must load into. The counter is an int and
// the two times are long long, so they have different upper limits.
struct CheckpointCase {
  const char* name;
  std::string content;
  int cycleCounter;
  long long cycleStartTime;
  long long runStartTime;
};

void PrintTo(const CheckpointCase& checkpointCase, std::ostream* out) {
  *out << checkpointCase.name;
}

// The state holds other values beforehand: a short file must not let them
// through.
void expectCheckpointReadsAs(const CheckpointCase& c) {
  ScratchDir dir;
  writeFile(dir.file("checkpoint"), c.content);
  collectionState() = CollectionState();
  // With "5\n" as content the result must be 5, 0, 0 and not 5, 99, 99: a missing line sets its
  // member to 0.
  collectionState().CycleCounter = 99;
  collectionState().cycleStartTime = 99;
  collectionState().runStartTime = 99;
  FILE* file = std::fopen(dir.file("checkpoint").c_str(), "r");
  // Allowed here because the function returns void. It ends only this helper, not the test that
  // called it.
  ASSERT_NE(file, nullptr);
  loadCheckpoint(file);
  std::fclose(file);
  EXPECT_EQ(collectionState().CycleCounter, c.cycleCounter);
  EXPECT_EQ(collectionState().cycleStartTime, c.cycleStartTime);
  EXPECT_EQ(collectionState().runStartTime, c.runStartTime);
  collectionState() = CollectionState();
}

class CheckpointReading : public ::testing::TestWithParam<CheckpointCase> {};

// A value that is no number reads as 0; the others keep theirs.
TEST_P(CheckpointReading, YieldsTheThreeMembers) { expectCheckpointReadsAs(GetParam()); }

// Lines are matched to members by position, so a bad first line gives 0 without shifting the other
// two. Leading blanks are skipped and a sign is accepted, but a tab ends the text of the number:
// "3\tx" gives 3, while "\t5" gives 0 because nothing stands before the tab. Numbers too large
// stop at the limit of their own type, 2147483647 for the counter and 9223372036854775807 for a
// time. The binary case passes its length, 7, since its first byte is NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, CheckpointReading,
    ::testing::Values(
        CheckpointCase{"complete", "12\n1700000720\n1700000000\n", 12, 1700000720, 1700000000},
        CheckpointCase{"noFinalLineFeed", "12\n1700000720\n1700000000", 12, 1700000720, 1700000000},
        CheckpointCase{"textAfterATab", "3\tx\n4 y\n\t5\n", 3, 4, 0},
        CheckpointCase{"blanksAndSigns", "  -2\n+8\r\n", -2, 8, 0},
        CheckpointCase{"notNumeric", "many\n1700000000\n1700000000\n", 0, 1700000000, 1700000000},
        CheckpointCase{"oneLine", "5\n", 5, 0, 0}, CheckpointCase{"empty", "", 0, 0, 0},
        CheckpointCase{"extraLinesIgnored", "1\n2\n3\n4\n", 1, 2, 3},
        CheckpointCase{"lettersOnly", "abc\ndef\nghi\n", 0, 0, 0},
        CheckpointCase{"lettersAfterDigits", "12abc\n1700000720xyz\n1700000000 s\n", 12, 1700000720,
                       1700000000},
        CheckpointCase{"lettersBeforeDigits", "x12\n1700000720\n1700000000\n", 0, 1700000720,
                       1700000000},
        CheckpointCase{"beyondTheirTypes", "99999999999\n99999999999999999999999\n-1\n", 2147483647,
                       9223372036854775807LL, -1},
        CheckpointCase{"binary", std::string("\0\xff\n\x01\n\x80\x81", 7), 0, 0, 0},
        CheckpointCase{"cacheInsteadOfCheckpoint", "Delai\twu\t1;2\nLast_new_wu\t5\n", 0, 0, 0}),
    [](const ::testing::TestParamInfo<CheckpointCase>& info) {
      return std::string(info.param.name);
    });

// Ten million nines without a line feed form one single line, so the counter stops at its limit
// and the two absent lines give 0. A test of its own builds this text only when it runs.
TEST(CheckpointReading, OneHugeLineSaturatesTheCounter) {
  expectCheckpointReadsAs({"oneHugeLine", std::string(kTenMegabytes, '9'), 2147483647, 0, 0});
}

}  // namespace
