// The one reader of Vantrel's result files, used by every command.
//
// A file is a sequence of process starts: each start writes the three header
// lines (method, Longueur_wu, Credit_cycle) and appends its cycles, so a task
// restarted after a kill holds repeated headers and may repeat a cycle. Every
// record carries the number of the start that wrote it (its segment), and
// nothing is merged across segments.
//
// What makes a file malformed (each a Problem with its line number):
// - it does not begin with a header line, or a header line is not followed by
//   the other two header lines;
// - a line that matches no record type, except the free-text GPU detection
//   lines that follow the host records (hostid, p_model, edd, GPU);
// - a known record type with the wrong number of fields, a number field that
//   is not a number, or an application field without its "|";
// - a NUL byte, or a line longer than kMaxLineBytes;
// - a header cut short by the end of the file;
// - a path that is not a regular file.
// A write cut short by a kill is left out and counted, not a problem: the
// last line without its line feed, or the text that the next process start
// glued its header line to (a kill can stop a write of several pages part
// way; the restarted task appends right after it).
#ifndef VANTREL_RECORDS_READER_H
#define VANTREL_RECORDS_READER_H

#include <string>
#include <string_view>
#include <vector>

#include "records/reading/record_types.h"

constexpr size_t kMaxLineBytes = 4u << 20;
// A 3-hour run writes about half a MiB; the records of a file take a few
// times its size in memory (series stay packed, see record_types.h).
constexpr size_t kMaxFileBytes = 32u << 20;
constexpr size_t kMaxProblemsKept = 100;

struct Problem {
  long line;  // 1-based; 0 for the file as a whole
  std::string reason;
};

struct ResultFile {
  std::vector<Record> records;
  std::vector<Problem> problems;  // the first kMaxProblemsKept
  size_t problemCount = 0;
  long lineCount = 0;  // complete lines
  int segmentCount = 0;
  bool cutLastLine = false;
  int cutWrites = 0;  // the cut last line and the cut texts before a header
};

void readResultText(std::string_view text, ResultFile& file);

enum ReadStatus {
  kReadOk = 0,
  kReadUnavailable = 1,  // cannot be opened or read now: worth a later retry
  kReadTooLarge = 2,     // larger than kMaxFileBytes: a problem of the file
  kReadMissing = 3,      // no such file: on a project server, an upload that will not come
  kReadNotAFile = 4,     // a folder, FIFO, socket or device: a problem of the file
};

// Reads and parses path; on kReadUnavailable and kReadMissing, error holds the
// system's reason.
int readResultFile(const std::string& path, ResultFile& file, std::string& error);

#endif
