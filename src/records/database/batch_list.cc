/*
 * Splits a stream into name and path entries byte by byte, so that the length limit holds while a
 * line is still being read. Entries are appended as lines complete, so after a failure the earlier
 * ones remain.
 */
#include "records/database/batch_list.h"

namespace {

// A path and a result name, with room to spare; a longer line is not one.
constexpr size_t kMaxLine = 8192;

}  // namespace

bool readBatchList(std::FILE* in, std::vector<BatchEntry>& entries, std::string& error) {
  std::string line;
  long number = 1;
  for (int c = std::fgetc(in);; c = std::fgetc(in)) {
    if (c != EOF && c != '\n') {
      if (line.size() == kMaxLine) {
        error = "line " + std::to_string(number) + ": longer than " + std::to_string(kMaxLine) +
                " bytes";
        return false;
      }
      line += static_cast<char>(c);
      continue;
    }
    // End of file also ends a line, so a last line without "\n" counts. "r1 /a b" gives the name
    // "r1" and the path "/a b".
    if (!line.empty()) {
      size_t space = line.find(' ');
      if (space == 0 || space == std::string::npos || space + 1 == line.size()) {
        error = "line " + std::to_string(number) + ": not \"RESULT_NAME FILE\"";
        return false;
      }
      entries.push_back({line.substr(0, space), line.substr(space + 1)});
    }
    if (c == EOF) break;
    line.clear();
    ++number;
  }
  if (std::ferror(in)) {
    error = "cannot be read";
    return false;
  }
  return true;
}
