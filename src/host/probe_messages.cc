#include "host/probe_messages.h"

#include <cstdarg>

#include "output/format_text.h"

// Lines carry up to two device names of 255 characters: measured, never cut.
void addProbeMessage(ProbeMessages& messages, const char* format, ...) {
  va_list args;
  va_start(args, format);
  messages.push_back(formatTextV(format, args));
  va_end(args);
}
