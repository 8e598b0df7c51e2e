/*
 * Formats in two passes, one to measure and one to write.
 */
#include "output/format_text.h"

#include <cstdio>

std::string formatTextV(const char* format, va_list args) {
  va_list measure;
  // Measuring consumes its list, so it gets a copy and args stays whole for the writing pass.
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}
