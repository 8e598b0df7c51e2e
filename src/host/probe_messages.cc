#include "host/probe_messages.h"

#include <cstdarg>
#include <cstdio>

// Lines carry up to two device names of 255 characters: measured, never cut.
void addProbeMessage(ProbeMessages& messages, const char* format, ...) {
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
  line.resize(static_cast<size_t>(length));
  messages.push_back(line);
}
