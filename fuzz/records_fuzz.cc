// The records reader and check over arbitrary files: every line ends as one
// whole record (all its columns, each number as both databases read it) or
// as a problem, and check's verdict on the same bytes is the reader's.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "records/reading/check.h"
#include "records/reading/exit_codes.h"
#include "records/reading/reader.h"
#include "records/reading/record_line.h"
#include "records/reading/record_types.h"

namespace {

// Holds each value against the column at the same position; values is indexed up to the columns'
// count, so the caller compares the two sizes first.
void checkNumbers(const std::vector<Column>& columns, const std::vector<Value>& values) {
  for (size_t i = 0; i < columns.size(); ++i) {
    const Value& v = values[i];
    if (v.null) {
      if (!columns[i].nullable) fuzzFailure("NULL in a column that holds none", columns[i].name);
      continue;
    }
    if (columns[i].type != ColumnType::kReal) continue;
    double again = 0;
    // Reading the kept text again must give the very same double. Infinities and NaN fail, and so
    // do subnormals: 1e-310 lies below the smallest normal double, about 2.2e-308, while an exact
    // zero passes.
    if (readReal(v.text, again) != RealReading::kNumber || again != v.real ||
        !std::isfinite(v.real) ||
        (v.real != 0 && std::fabs(v.real) < std::numeric_limits<double>::min())) {
      fuzzFailure("a real number outside what both databases take", v.text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The view carries the size, so NUL bytes inside the input reach the reader too.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ResultFile file;
  readResultText(text, file);
  long previous = 0;
  for (const Record& record : file.records) {
    const RecordLayout& layout = layoutOf(record.type);
    if (record.values.size() != layout.columns.size()) {
      fuzzFailure("a record without all its columns", layout.table);
    }
    checkNumbers(layout.columns, record.values);
    if (!layout.sampleColumns.empty() &&
        (record.values.back().text.empty() || record.values[record.values.size() - 1].null)) {
      fuzzFailure("a series record without samples", layout.table);
    }
    // Starting from 0, this asks for line numbers from 1 up, strictly rising: 1 then 3 passes, 3
    // then 3 fails.
    if (record.line <= previous || record.line > file.lineCount) {
      fuzzFailure("records out of line order", std::to_string(record.line));
    }
    previous = record.line;
  }
  // With 5 lines, 3 records and 1 problem fail, since one line went unaccounted for; a sum above
  // the line count passes.
  if (file.records.size() + file.problemCount < static_cast<size_t>(file.lineCount)) {
    fuzzFailure("a line neither a record nor a problem", std::to_string(file.lineCount));
  }

  // check reads the same bytes from a file, and agrees.
  static const std::string path = fuzzScratchDir() + "/result.txt";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) fuzzFailure("cannot write the scratch file", path);
  std::fwrite(data, 1, size, out);
  // Closing flushes the buffered bytes before checkFiles opens the path; the "wb" mode has already
  // dropped the previous input's.
  std::fclose(out);
  int verdict = checkFiles({path});
  int expected = file.problemCount == 0 ? kExitOk : kExitMalformed;
  if (verdict != expected) {
    fuzzFailure("check and the reader disagree", std::to_string(verdict));
  }
  return 0;
}
