// The result file: records are formatted into a memory buffer and reach the
// disk only when flushed, so a crash loses exactly the records formatted since
// the last flush.
#ifndef VANTREL_OUTPUT_RESULT_WRITER_H
#define VANTREL_OUTPUT_RESULT_WRITER_H

#include <cstdio>
#include <string>

#include "format/record_text.h"

struct ResultWriter {
  std::FILE* file = nullptr;  // opened and written through the platform layer
  std::string buffer;         // the records formatted since the last flush
  bool isOpen = false;
  bool unflushed = false;  // records formatted since the last flush
};

// The process's one result file (held by the run control).
ResultWriter& resultFile();

// Opens the file with mode "wb" (fresh task: emptied) or "ab" (resumed task:
// records appended after the earlier ones), with an empty buffer. Returns 0,
// or the BOINC code -108 when the file cannot be opened (errno then tells
// why).
[[nodiscard]] int resultWriterOpen(ResultWriter& writer, const char* path, const char* mode);

// Puts one finished line into the buffer. Records of any length are kept
// whole (the series of a long task).
void resultWriterAppendText(ResultWriter& writer, const std::string& line);

// Writes the whole buffer with one write, empties the buffer whatever the
// outcome, and forces the file to the storage device (on every system) only
// when the write was complete. With nothing formatted since the last flush the
// file is left alone: a cycle flushes at several points, and a sync with
// nothing new costs the host a disk write for nothing.
// Returns 0, or the BOINC error code of the step that failed.
[[nodiscard]] int resultWriterFlush(ResultWriter& writer);

// Flushes and closes the file (the product never does: the file stays open
// until the process ends; tests reuse the process-wide writer).
void resultWriterClose(ResultWriter& writer);

// Shorthands on the process-wide result file. Every record goes through its
// definition: resultRecord<format::Delai>(stamp, project, ...). A failed flush
// is logged here, once (the records it held are lost; the run goes on).
template <class R, class... A>
void resultRecord(const A&... values) {
  resultWriterAppendText(resultFile(), format::recordText<R>(values...));
}
void resultFlush();

#endif
