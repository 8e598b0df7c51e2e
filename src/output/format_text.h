// printf-style formatting into a string of whatever length the text needs:
// records and messages carry long series and device names, never cut.
#ifndef VANTREL_OUTPUT_FORMAT_TEXT_H
#define VANTREL_OUTPUT_FORMAT_TEXT_H

#include <cstdarg>
#include <string>

// Leaves args consumed, as vsnprintf does. An encoding error gives "".
std::string formatTextV(const char* format, va_list args);

#endif
