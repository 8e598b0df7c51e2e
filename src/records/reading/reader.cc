/*
 * Splits the text of a result file at line feeds, has parseRecordLine turn each complete line into
 * a Record, and gathers records and problems in a ResultFile. One Record and one reason string are
 * reused from line to line, while two pieces of state carry over: which header line is due next,
 * and whether host records are being read. A line that gives no record is reported and skipped,
 * and leaves that state as it was. readResultFile puts the disk read and its failures in front of
 * readResultText, which also works alone on text in memory.
 */
#include "records/reading/reader.h"

#include <cstdio>
#include <cstring>

#include "format/record_formats.h"
#include "platform/platform.h"
#include "records/reading/record_line.h"

namespace {

// Past kMaxProblemsKept only the count grows: 250 problems leave 100 entries and a problemCount of
// 250, so the vector's size is not the total.
void addProblem(ResultFile& file, long line, std::string reason) {
  if (file.problems.size() < kMaxProblemsKept) file.problems.push_back({line, std::move(reason)});
  ++file.problemCount;
}

bool isHostRecord(RecordType type) {
  return type == RecordType::kHostId || type == RecordType::kProcessorModel ||
         type == RecordType::kDisplayAdapter || type == RecordType::kGpu ||
         type == RecordType::kGpuMessage;
}

// Where the header of the current segment stands: after a method line the
// next two lines must be Longueur_wu and Credit_cycle.
struct HeaderState {
  int expected = 0;  // 0: none; 1: Longueur_wu next; 2: Credit_cycle next
};

// The header line that a restarted process appended to a write cut short,
// "...text cut short12:01:02 (4242): method 3;2995": its offset in line, or
// npos. Only the usual time-and-process prefix is looked for.
size_t gluedHeader(std::string_view line, Record& record, std::string& reason) {
  const std::string mark = std::string(" ") + format::Method::name + ";";
  size_t method = line.rfind(mark);
  if (method == std::string_view::npos) return std::string_view::npos;
  size_t open = line.rfind(" (", method);
  if (open == std::string_view::npos || open < 9) return std::string_view::npos;
  // The time fills the 8 bytes before " (", and the test above asks for at least one byte of cut
  // text ahead of it: in "cut12:01:02 (4242): method 3;2995" open is 11 and start is 3.
  size_t start = open - 8;
  if (parseRecordLine(line.substr(start), record, reason) != LineMatch::kRecord ||
      record.type != RecordType::kMethod) {
    return std::string_view::npos;
  }
  return start;
}

}  // namespace

void readResultText(std::string_view text, ResultFile& file) {
  file = ResultFile();
  HeaderState header;
  bool inHostBlock = false;
  Record record{};
  std::string reason;
  size_t start = 0;
  long number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      file.cutLastLine = true;
      ++file.cutWrites;
      break;
    }
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    file.lineCount = number;
    if (line.size() > kMaxLineBytes) {
      addProblem(file, number,
                 "line of " + std::to_string(line.size()) + " bytes, longer than the limit of " +
                     std::to_string(kMaxLineBytes));
      continue;
    }
    if (line.find('\0') != std::string_view::npos) {
      addProblem(file, number, "NUL byte in the line: not a text line");
      continue;
    }
    LineMatch match = parseRecordLine(line, record, reason);
    // The first line has no earlier write that could have been cut, so it gets no second chance
    // here.
    if (match != LineMatch::kRecord && number > 1) {
      // The second parse overwrites record and clears the reason it is given; a separate string
      // keeps the first parse's reason for the report below.
      std::string ignored;
      if (gluedHeader(line, record, ignored) != std::string_view::npos) {
        ++file.cutWrites;
        match = LineMatch::kRecord;
      }
    }
    // Comes after the glued header test, so that a restart right after a cut GPU message is not
    // swallowed as free text.
    if (match == LineMatch::kUnknownTag && inHostBlock) {
      record.type = RecordType::kGpuMessage;
      record.values.assign(1, Value{std::string(line)});
      match = LineMatch::kRecord;
    }
    if (match == LineMatch::kUnknownTag) {
      addProblem(file, number, "no record type matches \"" + quoteForMessage(line) + "\"");
      continue;
    }
    if (match == LineMatch::kMalformed) {
      addProblem(file, number, reason);
      continue;
    }
    // The line is reported but its record is kept; records ahead of the first method line carry
    // segment 0.
    if (number == 1 && record.type != RecordType::kMethod) {
      addProblem(file, number, "the file does not begin with a header line (\"... method 3;N\")");
    }
    if (header.expected == 1 && record.type != RecordType::kLongueurWu) {
      addProblem(file, number, "header without its Longueur_wu line");
      header.expected = 0;
    } else if (header.expected == 2 && record.type != RecordType::kCreditCycle) {
      addProblem(file, number, "header without its Credit_cycle line");
      header.expected = 0;
    }
    // A method line sets 1, Longueur_wu turns 1 into 2 and Credit_cycle turns 2 into 0. A mismatch
    // was reset to 0 above, so a broken header is reported once and not again on each following
    // line.
    header.expected = header.expected == 1 ? 2 : 0;
    if (record.type == RecordType::kMethod) {
      ++file.segmentCount;
      header.expected = 1;
    }
    inHostBlock = isHostRecord(record.type);
    record.segment = file.segmentCount;
    record.line = number;
    file.records.push_back(record);
  }
  if (number == 0) addProblem(file, 0, "no complete line: not a result file");
  // A header cut short by the end of the file is as malformed as one cut by
  // another line.
  if (header.expected == 1) addProblem(file, number, "header without its Longueur_wu line");
  if (header.expected == 2) addProblem(file, number, "header without its Credit_cycle line");
}

int readResultFile(const std::string& path, ResultFile& file, std::string& error) {
  file = ResultFile();
  std::string text;
  switch (platform::readRegularFile(path.c_str(), kMaxFileBytes, &text, &error)) {
    case platform::WholeFileStatus::kRead:
      break;
    case platform::WholeFileStatus::kMissing:
      return kReadMissing;
    case platform::WholeFileStatus::kUnavailable:
      return kReadUnavailable;
    case platform::WholeFileStatus::kFolder:
      addProblem(file, 0, "a folder, not a result file");
      return kReadNotAFile;
    case platform::WholeFileStatus::kNotRegular:
      addProblem(file, 0, "not a regular file (a FIFO, socket or device)");
      return kReadNotAFile;
    case platform::WholeFileStatus::kTooLarge:
      addProblem(file, 0, "larger than the limit of " + std::to_string(kMaxFileBytes) + " bytes");
      return kReadTooLarge;
  }
  readResultText(text, file);
  return kReadOk;
}
