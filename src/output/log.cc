/*
 * Builds each line in full before handing it to stderr.
 */
#include "output/log.h"

#include <boinc_api.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "output/format_text.h"

namespace {
char prefixBuffer[256];
}

const char* logPrefix() {
  boinc_msg_prefix(prefixBuffer, sizeof prefixBuffer);
  return prefixBuffer;
}

void logLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = formatTextV(format, args);
  va_end(args);
  std::fwrite(line.data(), 1, line.size(), stderr);
  // Pushes the line out at once even where stderr has been given a buffer.
  std::fflush(stderr);
}
