#include "host/probe_messages.h"

#include <cstdarg>
#include <cstdio>

void addProbeMessage(ProbeMessages& messages, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  messages.emplace_back(line);
}
