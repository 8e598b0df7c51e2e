#include "output/result_writer.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "output/format_text.h"

ResultWriter resultFile;

namespace {
// MFILE's own printf formats through a fixed-size scratch buffer and would
// cut long records (the series of a long task); format here and hand MFILE
// the finished bytes.
void appendFormatted(ResultWriter& writer, const char* format, va_list args) {
  resultWriterAppendText(writer, formatTextV(format, args));
}
}  // namespace

void resultWriterAppendText(ResultWriter& writer, const std::string& line) {
  if (line.empty()) return;
  writer.file.write(line.data(), 1, line.size());
  writer.unflushed = true;
}

int resultWriterOpen(ResultWriter& writer, const char* path, const char* mode) {
  int code = writer.file.open(path, mode);
  writer.isOpen = code == 0;
  writer.unflushed = false;
  return code;
}

void resultWriterAppend(ResultWriter& writer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  appendFormatted(writer, format, args);
  va_end(args);
}

int resultWriterFlush(ResultWriter& writer) {
  if (!writer.isOpen || !writer.unflushed) return 0;
  writer.unflushed = false;
  return writer.file.flush();
}

void resultWriterClose(ResultWriter& writer) {
  if (!writer.isOpen) return;
  writer.file.close();
  writer.isOpen = false;
  writer.unflushed = false;
}

int resultFlush() { return resultWriterFlush(resultFile); }
