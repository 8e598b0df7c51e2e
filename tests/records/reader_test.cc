// Whole files: process starts kept apart, the host block's free text, cut
// last lines, and every fault reported with its line number.
#include "records/reading/reader.h"

#include <gtest/gtest.h>

#include "records_test_support.h"

namespace {

const std::string kHeader =
    "10:51:06 (7134): method 3;2098\nLongueur_wu;40\nCredit_cycle;7.000000;8\n";

// Splits at newlines and drops what follows the last one, as the reader does with a cut last line:
// "a\nb" gives just "a". Line n of the file is at index n - 1.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The record gives its line back; a header glued to a cut write gives the
// line's end.
bool readBack(const Record& record, const std::string& line) {
  std::string formatted = formatRecord(record);
  if (formatted == line) return true;
  // Only a method record may match the end of a line alone. For "1797418266;delai;Sand10:51:06
  // (7134): method 3;2098" the record gives back the part from "10:51:06", and the cut delai text
  // before it is passed over. Any other type must give the whole line.
  return record.type == RecordType::kMethod && line.size() > formatted.size() &&
         line.compare(line.size() - formatted.size(), formatted.size(), formatted) == 0;
}

// Lists the problems that were kept, which can be fewer than problemCount.
std::string problemsOf(const ResultFile& file) {
  std::string text;
  for (const Problem& p : file.problems) text += std::to_string(p.line) + ": " + p.reason + "\n";
  return text;
}

TEST(Reader, RealFilesReadWholeAndGiveTheirLinesBack) {
  for (const char* name :
       {"sandbox-8-cycles.txt", "sandbox-restarted.txt", "real-client-odd-names.txt"}) {
    SCOPED_TRACE(name);
    ResultFile file;
    std::string error;
    ASSERT_EQ(readResultFile(sourceData(name), file, error), kReadOk) << error;
    EXPECT_EQ(file.problemCount, 0u) << problemsOf(file);
    EXPECT_EQ(file.cutWrites, 0);
    // In these files every line has to become a record, so the two counts agree and nothing was
    // dropped in silence.
    EXPECT_EQ(file.records.size(), static_cast<size_t>(file.lineCount));
    std::vector<std::string> lines = linesOf(readFile(sourceData(name)));
    for (const Record& r : file.records) {
      EXPECT_EQ(formatRecord(r), lines[static_cast<size_t>(r.line - 1)]);
    }
  }
}

TEST(Reader, RestartedFileKeepsEachProcessStartApart) {
  ResultFile file;
  std::string error;
  ASSERT_EQ(readResultFile(sourceData("sandbox-restarted.txt"), file, error), kReadOk) << error;
  EXPECT_EQ(file.problemCount, 0u) << problemsOf(file);
  // Must stop the test on failure: the segment numbers index vectors of three elements below, so a
  // higher one would write past their end.
  ASSERT_EQ(file.segmentCount, 2);
  // Each start has its header and its host records; cycle numbers go on
  // from the checkpoint, and a cycle cut by the kill is run again.
  std::vector<int> headers(3), hosts(3);
  for (const Record& r : file.records) {
    if (r.type == RecordType::kMethod) ++headers[static_cast<size_t>(r.segment)];
    if (r.type == RecordType::kHostId) ++hosts[static_cast<size_t>(r.segment)];
  }
  // Segments count from 1. Slot 0 would gather records placed before the first header, so it has
  // to stay at zero.
  EXPECT_EQ(headers, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(hosts, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(file.records.front().segment, 1);
  EXPECT_EQ(file.records.back().segment, 2);
}

struct FileCase {
  const char* name;
  std::string text;
  std::string problems;  // "line: reason" lines, reasons abridged to what is checked
  int segments;
  int cutWrites;
};

TEST(Reader, ReportsEachFaultWithItsLineNumber) {
  const std::string host = "hostid;4242\np_model;cpu;5;4\n";
  // The binary case gives its length, 8, because the bytes include NULs, which would otherwise end
  // the string early. Its literal is split after \x7f since the E of "ELF" would be read as one
  // more hex digit.
  const std::vector<FileCase> cases = {
      {"well formed", kHeader + "10:51:06 (7134): cycle1\n", "", 1, 0},
      {"restart", kHeader + "10:51:06 (7134): cycle1\n" + kHeader + "10:52:06 (7200): cycle1\n", "",
       2, 0},
      {"cut last line is left out", kHeader + "10:51:06 (7134): cycle1\n1797418266;delai;Sand", "",
       1, 1},
      // A kill stopped a write part way; the restarted task's header follows
      // on the same line.
      {"write cut short, then a restart",
       kHeader + "10:51:06 (7134): cycle1\n1797418266;delai;Sand" + kHeader +
           "10:52:06 (7200): cycle2\n",
       "", 2, 1},
      {"a header glued to nothing cut short is not one",
       kHeader + "garbage;10:52:06 (x): method 3;2098\n", "4: no record type matches", 1, 0},
      {"GPU detection text after the host records",
       kHeader + "10:51:06 (7134): cycle1\n" + host +
           "No NVIDIA library found\nNo ATI library found.\n1797418266;delai;P;a|A;;1;2\n",
       "", 1, 0},
      {"free text outside the host block", kHeader + "No NVIDIA library found\n",
       "4: no record type matches", 1, 0},
      {"malformed record in the host block", kHeader + host + "1797418266;delai;P;a|A;;1\n",
       "6: delai record has 6 fields", 1, 0},
      {"no header", "Longueur_wu;40\nCredit_cycle;7.000000;8\n",
       "1: the file does not begin with a header line", 0, 0},
      {"header cut in two", "10:51:06 (7134): method 3;2098\n10:51:06 (7134): cycle1\n",
       "2: header without its Longueur_wu line", 1, 0},
      {"empty file", "", "0: no complete line", 0, 0},
      {"only a cut line", "10:51:06 (7134): meth", "0: no complete line", 0, 1},
      {"binary garbage",
       kHeader +
           std::string("\x7f"
                       "ELF\x02\x01\x00\x00",
                       8) +
           "\n",
       "4: NUL byte", 1, 0},
      {"two faults", kHeader + "x\ny\n", "4: no record type matches\n5: no record type matches", 1,
       false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResultFile file;
    readResultText(c.text, file);
    std::string got = problemsOf(file);
    std::string expected = c.problems;
    // Each expected line is the start of the reported one.
    size_t at = 0;
    // Takes the expected lines one by one and looks for each from the place of the previous match,
    // so they must turn up in the same order. The last one may lack its newline; end is then npos
    // and substr takes the rest.
    for (size_t start = 0; start < expected.size();) {
      size_t end = expected.find('\n', start);
      std::string part = expected.substr(start, end == std::string::npos ? end : end - start);
      at = got.find(part, at);
      EXPECT_NE(at, std::string::npos) << "missing \"" << part << "\" in:\n" << got;
      start = end == std::string::npos ? expected.size() : end + 1;
    }
    // With nothing expected the loop above does not run, so the absence of problems needs its own
    // check.
    if (expected.empty()) {
      EXPECT_EQ(got, "");
    }
    EXPECT_EQ(file.segmentCount, c.segments);
    EXPECT_EQ(file.cutWrites, c.cutWrites);
  }
}

TEST(Reader, OverlongLineIsAProblemNotARecord) {
  // The run of digits alone is kMaxLineBytes long, so the text before it pushes the line over the
  // limit.
  std::string text = kHeader + "1797418302;conso|w;m;p;a|A;x;;" + std::string(kMaxLineBytes, '1') +
                     "\n10:51:06 (7134): cycle1\n";
  ResultFile file;
  readResultText(text, file);
  ASSERT_EQ(file.problemCount, 1u);
  EXPECT_EQ(file.problems[0].line, 4);
  EXPECT_NE(file.problems[0].reason.find("longer than the limit"), std::string::npos);
  EXPECT_EQ(file.records.size(), 4u);
}

TEST(Reader, KeepsAFixedNumberOfProblemsButCountsAll) {
  std::string text = kHeader;
  // More faults than the list keeps: the list stops at its limit while the counter goes on to 250.
  for (int i = 0; i < 250; ++i) text += "garbage\n";
  ResultFile file;
  readResultText(text, file);
  EXPECT_EQ(file.problems.size(), kMaxProblemsKept);
  EXPECT_EQ(file.problemCount, 250u);
}

// Real files with bytes flipped, separators inserted and lines cut: every
// line still ends as one record with all its columns, or as a problem.
TEST(Reader, DamagedRealFilesGiveWholeRecordsOrProblems) {
  const std::string original = readFile(sourceData("real-client-odd-names.txt")) +
                               readFile(sourceData("sandbox-8-cycles.txt"));
  // Field and sample separators, line and tab breaks, characters that alter a number, and the
  // first byte of a two-byte UTF-8 character without its second.
  const char inserted[] = {';', '|', '\n', '\t', '-', '.', 'e', '0', '\xc3'};
  // A fixed start value makes the same edits on every run, so the round number in a failure
  // message is enough to repeat it.
  unsigned state = 12345;
  // A linear congruential generator that relies on unsigned wrap-around. Its lowest bits repeat
  // after short periods, so they are shifted out and 24 higher bits are used.
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xffffff; };
  for (int round = 0; round < 500; ++round) {
    std::string text = original;
    // One to eight edits: round 0 makes one, round 7 eight, round 8 one again.
    for (int edit = 0; edit < 1 + round % 8; ++edit) {
      size_t at = next() % text.size();
      switch (next() % 3) {
        case 0:
          // Can also produce a newline or a NUL, so lines may split here too.
          text[at] = static_cast<char>(next() % 256);
          break;
        case 1:
          text.insert(at, 1, inserted[next() % sizeof inserted]);
          break;
        default:
          text.erase(at, 1 + next() % 20);
      }
    }
    ResultFile file;
    readResultText(text, file);
    std::vector<std::string> lines = linesOf(text);
    long previous = 0;
    for (const Record& r : file.records) {
      const RecordLayout& layout = layoutOf(r.type);
      ASSERT_EQ(r.values.size(), layout.columns.size()) << "round " << round << " line " << r.line;
      // Strictly rising from 0, so no line gives two records and the index r.line - 1 below cannot
      // go negative.
      ASSERT_GT(r.line, previous);
      previous = r.line;
      ASSERT_LE(static_cast<size_t>(r.line), lines.size());
      EXPECT_TRUE(readBack(r, lines[static_cast<size_t>(r.line - 1)]))
          << "round " << round << ": " << lines[static_cast<size_t>(r.line - 1)];
    }
    ASSERT_LE(previous, file.lineCount);
    // Uses problemCount, not the size of the list, which is capped. The sum may exceed the line
    // count, since a problem need not stand for a line of its own.
    EXPECT_GE(file.records.size() + file.problemCount, static_cast<size_t>(file.lineCount));
  }
}

TEST(Reader, MissingAndUnreadableFilesAreToldApartFromMalformed) {
  ResultFile file;
  std::string error;
  EXPECT_EQ(readResultFile(sourceData("no-such-file.txt"), file, error), kReadMissing);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readResultFile(sourceData("no-such-dir/file.txt"), file, error), kReadMissing);
  // A folder (or a FIFO, a device) is no result file, now or later: a
  // problem of the file, told at once.
  error.clear();
  EXPECT_EQ(readResultFile(sourceData(""), file, error), kReadNotAFile);
  // The same ResultFile has been through two failed reads already, so a count of 1 also shows that
  // they left no problem behind in it.
  EXPECT_EQ(file.problemCount, 1u);
}

}  // namespace
