#include "output/log.h"

#include <boinc_api.h>

#include <cstdarg>
#include <cstdio>
#include <string>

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
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    va_end(args);
    return;
  }
  std::string line(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&line[0], line.size(), format, args);
  va_end(args);
  std::fwrite(line.data(), 1, static_cast<size_t>(length), stderr);
  std::fflush(stderr);
}
