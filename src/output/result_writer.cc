/*
 * Gathers records in memory and moves them to disk in batches: appending fills the buffer, and a
 * flush swaps it out, writes it and syncs the file. The unflushed flag decides whether a flush
 * touches the file at all. Closing and resultFlush both log a failed flush and carry on.
 */
#include "output/result_writer.h"

#include <error_numbers.h>

#include <cstdio>
#include <string>

#include "output/log.h"
#include "platform/platform.h"

void resultWriterAppendText(ResultWriter& writer, const std::string& line) {
  // Empty text must not set the flag, or the next flush would sync for nothing.
  if (line.empty()) return;
  writer.buffer += line;
  writer.unflushed = true;
}

int resultWriterOpen(ResultWriter& writer, const char* path, const char* mode) {
  // A writer opened again (tests reuse the process-wide one) lets go of the
  // file it held; what it still buffered belonged to that file.
  if (writer.file != nullptr) platform::closeFile(writer.file);
  writer.file = platform::openFile(path, mode);
  writer.isOpen = writer.file != nullptr;
  writer.buffer.clear();
  writer.unflushed = false;
  return writer.isOpen ? 0 : ERR_FOPEN;
}

int resultWriterFlush(ResultWriter& writer) {
  if (!writer.isOpen || !writer.unflushed) return 0;
  // Flag and buffer are cleared before the write, so a failed batch is never retried and a partly
  // written one cannot appear twice.
  writer.unflushed = false;
  std::string pending;
  pending.swap(writer.buffer);
  if (platform::writeFile(writer.file, pending.data(), pending.size()) != 0) return ERR_FWRITE;
  if (platform::flushFile(writer.file) != 0) return ERR_FFLUSH;
  if (platform::syncFile(writer.file) != 0) return ERR_FSYNC;
  return 0;
}

void resultWriterClose(ResultWriter& writer) {
  if (!writer.isOpen) return;
  int code = resultWriterFlush(writer);
  if (code != 0) logLine("%s Erreur ecriture resultat: %d\n", logPrefix(), code);
  platform::closeFile(writer.file);
  writer.file = nullptr;
  writer.isOpen = false;
  writer.unflushed = false;
}

void resultFlush() {
  int code = resultWriterFlush(resultFile());
  if (code != 0) logLine("%s Erreur ecriture resultat: %d\n", logPrefix(), code);
}
