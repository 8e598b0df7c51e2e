// Writes one record to the result file named by its argument through the
// result writer and flushes it, after printing the file's system handle as
// Wine's relay trace writes arguments (eight hexadecimal digits at least), so
// that the trace of this run can be searched for the calls on that handle.
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "output/result_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  ResultWriter writer;
  if (resultWriterOpen(writer, argv[1], "wb") != 0) return 3;
  HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(writer.file)));
  std::printf("handle %08llx\n",
              static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
  std::fflush(stdout);
  resultWriterAppendText(writer, "record;1\n");
  if (resultWriterFlush(writer) != 0) return 4;
  return 0;
}
