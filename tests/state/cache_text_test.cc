// The cache file's text, written and read without touching the disk.
#include "state/cache_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CollectionState loadText(const std::string& text) {
  CollectionState state;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Each piece keeps its line feed, and a last line without one is passed as it stands: "a\nb"
    // gives "a\n", then "b". Since end is past start each time, the loop finishes; empty text
    // leaves the default state.
    end = end == std::string::npos ? text.size() : end + 1;
    readCacheLine(text.substr(start, end - start), &state);
    start = end;
  }
  return state;
}

// Every section, several keys where the order matters, the unsigned byte
// order ("wu_" < "wu_z" < "wu_\xc3\xa9"), a value holding a tab.
CollectionState fullState() {
  CollectionState s;
  // Listed out of key order on purpose, here and in several maps below, so that the expected text
  // shows the sorting.
  s.delaiMap = {{"wu_2", "1700000100;1700600000"}, {"wu_1", "1700000000;1700500000"}};
  s.checkMap = {{"wu_1", "i7|Proj|app|App;x86_64-pc-linux-gnu;;12;13"}};
  s.consoMap = {{"wu_1", "desc;1000;2000"}};
  // The fractions used in this state are exact in binary and fit six decimals, so they survive the
  // trip through text and can be compared with plain equality.
  s.fileMap = {{"/p/in2", 12}, {"/p/in1", 1048576.25}};
  s.uploadMap = {{"wu_0", "up;1;2"}};
  s.downloadMap = {{"wu_1", "inconnu"}};
  s.occupationMap = {{"wu_1", "desc;4096"}};
  // Were bytes compared as signed, 0xc3 would count as -61 and sort before 'z' (122), putting the
  // accented name ahead of "wu_z".
  s.resultMap = {{"wu_\xc3\xa9", "d2"}, {"wu_z", "d1"}, {"wu_", "d0"}};
  // The reader must split at the first two tabs only: the section, the key "wu_0", then the whole
  // of "3600\t7200" as the value.
  s.dureeMap = {{"wu_0", "3600\t7200"}};
  s.nbFileResultMap = {{"wu_1", 2}, {"wu_0", -1}};
  s.sizeFileResultMap = {{"wu_1_1", 1e10}, {"wu_1_0", 0.5}};
  s.dirMap = {{"wu_1", "/var/lib/boinc/projects/p"}};
  s.dlAppMap = {{"app", "Proj;app|App;123456"}};
  s.projectMap = {{"http://p.example/", "Proj"}};
  s.ecartReleveMap = {{"wu_1", 30}};
  s.prochainReleveMap = {{"wu_1", 1700000130.5}};
  s.newWuMap = {{"Proj;app|App", 3}, {"Other;x|X", 0}};
  s.lastNewWu = 1700000000;
  s.appMap = {{"app", "App"}};
  s.platformMap = {{"app_712", "x86_64-pc-linux-gnu"}};
  // A sequence, not a map: Proj stays ahead of Other in the text, whereas the "New wu" lines,
  // sorted by key, put Other first.
  s.activeProjects = {"Proj", "Other"};
  s.runMap = {{"wu_1;desc", 0.5}, {"wu_0;desc", 12}};
  return s;
}

// Spelled out by hand rather than produced by cacheText, so a mistake shared by writer and reader
// cannot cancel itself out. "New wu" is written with a space, unlike "Last_new_wu", and both
// spellings are part of the format.
const char kFullText[] =
    "Delai\twu_1\t1700000000;1700500000\n"
    "Delai\twu_2\t1700000100;1700600000\n"
    "Check\twu_1\ti7|Proj|app|App;x86_64-pc-linux-gnu;;12;13\n"
    "Conso\twu_1\tdesc;1000;2000\n"
    "File\t/p/in1\t1048576.250000\n"
    "File\t/p/in2\t12.000000\n"
    "Upload\twu_0\tup;1;2\n"
    "Download\twu_1\tinconnu\n"
    "Occupation\twu_1\tdesc;4096\n"
    "Result\twu_\td0\n"
    "Result\twu_z\td1\n"
    "Result\twu_\xc3\xa9\td2\n"
    "Duree\twu_0\t3600\t7200\n"
    "Nb_file_result\twu_0\t-1\n"
    "Nb_file_result\twu_1\t2\n"
    "Size_file_result\twu_1_0\t0.500000\n"
    "Size_file_result\twu_1_1\t10000000000.000000\n"
    "Dir\twu_1\t/var/lib/boinc/projects/p\n"
    "Dl_app\tapp\tProj;app|App;123456\n"
    "Project\thttp://p.example/\tProj\n"
    "Ecart_releve\twu_1\t30.000000\n"
    "Prochain_releve\twu_1\t1700000130.500000\n"
    "New wu\tOther;x|X\t0\n"
    "New wu\tProj;app|App\t3\n"
    "Last_new_wu\t1700000000\n"
    "App\tapp\tApp\n"
    "Platform\tapp_712\tx86_64-pc-linux-gnu\n"
    "Active_project\tProj\n"
    "Active_project\tOther\n"
    "Run\twu_0;desc\t12.000000\n"
    "Run\twu_1;desc\t0.500000\n";

// Compares member by member, so a failure names the section that differs. The cycle counter and
// the two start times are left out because the cache does not carry them. A new cache section
// needs a line here as well as an entry in fullState and kFullText, or its loading goes unchecked.
void expectSameProjectScope(const CollectionState& actual, const CollectionState& expected) {
  EXPECT_EQ(actual.delaiMap, expected.delaiMap);
  EXPECT_EQ(actual.checkMap, expected.checkMap);
  EXPECT_EQ(actual.consoMap, expected.consoMap);
  EXPECT_EQ(actual.fileMap, expected.fileMap);
  EXPECT_EQ(actual.uploadMap, expected.uploadMap);
  EXPECT_EQ(actual.downloadMap, expected.downloadMap);
  EXPECT_EQ(actual.occupationMap, expected.occupationMap);
  EXPECT_EQ(actual.resultMap, expected.resultMap);
  EXPECT_EQ(actual.dureeMap, expected.dureeMap);
  EXPECT_EQ(actual.nbFileResultMap, expected.nbFileResultMap);
  EXPECT_EQ(actual.sizeFileResultMap, expected.sizeFileResultMap);
  EXPECT_EQ(actual.dirMap, expected.dirMap);
  EXPECT_EQ(actual.dlAppMap, expected.dlAppMap);
  EXPECT_EQ(actual.projectMap, expected.projectMap);
  EXPECT_EQ(actual.ecartReleveMap, expected.ecartReleveMap);
  EXPECT_EQ(actual.prochainReleveMap, expected.prochainReleveMap);
  EXPECT_EQ(actual.newWuMap, expected.newWuMap);
  EXPECT_EQ(actual.lastNewWu, expected.lastNewWu);
  EXPECT_EQ(actual.appMap, expected.appMap);
  EXPECT_EQ(actual.platformMap, expected.platformMap);
  EXPECT_EQ(actual.activeProjects, expected.activeProjects);
  EXPECT_EQ(actual.runMap, expected.runMap);
}

TEST(CacheText, FullStateIsWrittenInSectionAndKeyOrder) {
  EXPECT_EQ(cacheText(fullState()), kFullText);
}

TEST(CacheText, HandWrittenCacheLoadsIntoTheMembers) {
  expectSameProjectScope(loadText(kFullText), fullState());
}

// Empty maps write nothing, but the Last_new_wu line is written even when its value is 0.
TEST(CacheText, EmptyStateIsTheLastNewWuLineAlone) {
  EXPECT_EQ(cacheText(CollectionState()), "Last_new_wu\t0\n");
}

// These three values belong to the checkpoint file, so setting them must leave the cache text the
// same as for an empty state.
TEST(CacheText, TaskScopeIsNotPartOfTheCache) {
  CollectionState state;
  state.CycleCounter = 5;
  state.cycleStartTime = 1700000000;
  state.runStartTime = 1700000000;
  EXPECT_EQ(cacheText(state), "Last_new_wu\t0\n");
}

// Lines that cannot be read back as written: an empty value, a tab in a key.
TEST(CacheText, EntriesTheFormatCannotCarryAreWrittenAsTheyStand) {
  CollectionState state;
  // The second entry shows the ambiguity: its line "Delai\tk\tx\tv" splits on reading into key "k"
  // and value "x\tv", not the key that was saved. The writer neither escapes nor drops such
  // entries.
  state.delaiMap = {{"empty", ""}, {"k\tx", "v"}};
  EXPECT_EQ(cacheText(state), "Delai\tempty\t\nDelai\tk\tx\tv\nLast_new_wu\t0\n");
}

}  // namespace
