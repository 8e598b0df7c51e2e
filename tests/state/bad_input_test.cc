// State files that no save of this application writes: a line of many
// megabytes, bytes that are not text, a checkpoint of words. Loading never
// fails and keeps every well-formed line; what the files carry comes back out
// of a save whole, whatever bytes its names hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "state/cache_text.h"
#include "state/checkpoint.h"
#include "state/collection_state.h"
#include "state/process.h"
#include "support/scratch_dir.h"

namespace {

const std::size_t kTenMegabytes = 10u << 20;

// A series of ten megabytes: far beyond any line buffer.
std::string hugeSeries() {
  std::string series = "i7|Proj|app|App;x86_64-pc-linux-gnu;";
  for (int i = 0; series.size() < kTenMegabytes; ++i) series += ";" + std::to_string(i % 100000);
  return series;
}

// Seeded random bytes of every value, NUL, CR and tab included, and lines of
// any length.
std::string binaryGarbage(unsigned seed, std::size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// The state loadCache makes of content, as the cache text it would save.
std::string loaded(const std::string& content) {
  ScratchDir dir;
  writeFile(dir.file("cache"), content);
  collectionState = CollectionState();
  FILE* file = std::fopen(dir.file("cache").c_str(), "rb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return "";
  loadCache(file);
  std::fclose(file);
  std::string text = cacheText(collectionState);
  collectionState = CollectionState();
  return text;
}

struct CacheCase {
  const char* name;
  std::string content;
  std::string loadedAs;  // the cache text of the state it loads into
};

void PrintTo(const CacheCase& cacheCase, std::ostream* out) { *out << cacheCase.name; }

class BadCache : public ::testing::TestWithParam<CacheCase> {};

TEST_P(BadCache, KeepsEveryWellFormedLine) {
  std::string text = loaded(GetParam().content);
  // Compared by size first: a failure must not print megabytes.
  ASSERT_EQ(text.size(), GetParam().loadedAs.size());
  EXPECT_TRUE(text == GetParam().loadedAs);
}

const std::string kBefore = "Delai\tbefore\t1700000000;1700600000\n";
const std::string kAfter = "Run\tafter;d\t2.500000\n";
const std::string kLastNewWu = "Last_new_wu\t1700000000\n";

// The well-formed lines around every bad one, and what they load into.
std::string around(const std::string& bad) { return kBefore + bad + "\n" + kLastNewWu + kAfter; }
const std::string kAroundLoaded = kBefore + kLastNewWu + kAfter;

INSTANTIATE_TEST_SUITE_P(
    Lines, BadCache,
    ::testing::Values(
        CacheCase{"tenMegabyteValueIsKeptWhole", around("Check\twu_long\t" + hugeSeries()),
                  kBefore + "Check\twu_long\t" + hugeSeries() + "\n" + kLastNewWu + kAfter},
        CacheCase{"tenMegabyteLineWithoutTabIsIgnored", around(std::string(kTenMegabytes, 'x')),
                  kAroundLoaded},
        CacheCase{"tenMegabyteUnknownKeyIsIgnored",
                  around("Checks\twu\t" + std::string(kTenMegabytes, '7')), kAroundLoaded},
        CacheCase{"binaryGarbageIsIgnored", around(binaryGarbage(20261216, 1 << 20)),
                  kAroundLoaded},
        CacheCase{"binaryGarbageWithoutLineFeedAtTheEnd",
                  kBefore + kLastNewWu + kAfter + binaryGarbage(7, 4096), kAroundLoaded},
        CacheCase{"nulEndsItsLineOnly",
                  kBefore + std::string("Result\twu\tdesc\0garbage\n", 23) + kLastNewWu + kAfter,
                  kBefore + "Result\twu\tdesc\n" + kLastNewWu + kAfter},
        CacheCase{"carriageReturnsBelongToTheValue", "Delai\twu\t1;2\r\n",
                  "Delai\twu\t1;2\r\nLast_new_wu\t0\n"},
        CacheCase{"numbersOfGarbageReadAsZero",
                  "File\t/p/in\t\xff\xfe\nNb_file_result\twu\t\x01\x02\nLast_new_wu\t\x80\n",
                  "File\t/p/in\t0.000000\nNb_file_result\twu\t0\nLast_new_wu\t0\n"},
        CacheCase{"cutInTheMiddleOfALine", kBefore + kLastNewWu + "Check\twu\t1;2;3",
                  kBefore + "Check\twu\t1;2;3\n" + kLastNewWu},
        CacheCase{"empty", "", "Last_new_wu\t0\n"}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

// Names reach the cache as the client spells them: quotes, brackets and bytes
// of other alphabets (UTF-8 or not) are stored and read back unchanged.
TEST(BadCacheSave, OddNamesAndHugeSeriesComeBackFromASave) {
  ScratchDir dir;
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  runParams.cacheFilePath = dir.file("cache");
  collectionState = CollectionState();
  const std::string odd = "it's \"q\" [0] (x) {y} <z> & $n \xc3\xa9\xe4\xb8\xad \xff\xfe\x80";
  collectionState.CycleCounter = 3;
  collectionState.cycleStartTime = 1700000180;
  collectionState.runStartTime = 1700000000;
  collectionState.checkMap[odd] = hugeSeries();
  collectionState.resultMap[odd] = "cpu;" + odd + ";" + odd + "|" + odd + ";" + odd + ";";
  collectionState.projectMap["http://" + odd + "/"] = odd;
  collectionState.fileMap["/p/" + odd] = 12;
  collectionState.activeProjects.push_back(odd);
  collectionState.runMap[odd + ";d"] = 0.5;
  CollectionState saved = collectionState;
  int code = saveCheckpoint();

  collectionState = CollectionState();
  FILE* checkpoint = std::fopen("checkpoint", "r");
  FILE* cache = std::fopen("cache", "rb");
  ASSERT_EQ(::chdir(here), 0);
  ASSERT_EQ(code, 0);
  ASSERT_NE(checkpoint, nullptr);
  ASSERT_NE(cache, nullptr);
  loadCheckpoint(checkpoint);
  loadCache(cache);
  std::fclose(checkpoint);
  std::fclose(cache);

  EXPECT_EQ(collectionState.CycleCounter, 3);
  EXPECT_EQ(collectionState.cycleStartTime, 1700000180);
  EXPECT_TRUE(collectionState.checkMap == saved.checkMap);
  EXPECT_EQ(collectionState.resultMap, saved.resultMap);
  EXPECT_EQ(collectionState.projectMap, saved.projectMap);
  EXPECT_EQ(collectionState.fileMap, saved.fileMap);
  EXPECT_EQ(collectionState.activeProjects, saved.activeProjects);
  EXPECT_EQ(collectionState.runMap, saved.runMap);
  collectionState = CollectionState();
  runParams = RunParameters();
}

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

class BadCheckpoint : public ::testing::TestWithParam<CheckpointCase> {};

// A value that is no number reads as 0; the others keep theirs.
TEST_P(BadCheckpoint, ReadsWhatItCanAndZeroForTheRest) {
  ScratchDir dir;
  writeFile(dir.file("checkpoint"), GetParam().content);
  collectionState = CollectionState();
  collectionState.CycleCounter = 99;
  FILE* file = std::fopen(dir.file("checkpoint").c_str(), "r");
  ASSERT_NE(file, nullptr);
  loadCheckpoint(file);
  std::fclose(file);
  EXPECT_EQ(collectionState.CycleCounter, GetParam().cycleCounter);
  EXPECT_EQ(collectionState.cycleStartTime, GetParam().cycleStartTime);
  EXPECT_EQ(collectionState.runStartTime, GetParam().runStartTime);
  collectionState = CollectionState();
}

INSTANTIATE_TEST_SUITE_P(
    Contents, BadCheckpoint,
    ::testing::Values(
        CheckpointCase{"lettersOnly", "abc\ndef\nghi\n", 0, 0, 0},
        CheckpointCase{"lettersAfterDigits", "12abc\n1700000720xyz\n1700000000 s\n", 12, 1700000720,
                       1700000000},
        CheckpointCase{"lettersBeforeDigits", "x12\n1700000720\n1700000000\n", 0, 1700000720,
                       1700000000},
        CheckpointCase{"beyondTheirTypes", "99999999999\n99999999999999999999999\n-1\n", 2147483647,
                       9223372036854775807LL, -1},
        CheckpointCase{"binary", std::string("\0\xff\n\x01\n\x80\x81", 7), 0, 0, 0},
        CheckpointCase{"oneHugeLine", std::string(kTenMegabytes, '9'), 2147483647, 0, 0},
        CheckpointCase{"cacheInsteadOfCheckpoint", "Delai\twu\t1;2\nLast_new_wu\t5\n", 0, 0, 0}),
    [](const ::testing::TestParamInfo<CheckpointCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
