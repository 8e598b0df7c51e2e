// Text columns hold UTF-8. Result files carry names as the host gave them:
// usually UTF-8, but a Windows host writes adapter and processor names in its
// ANSI code page. Bytes that do not form UTF-8 are read as Latin-1, so every
// text reaches both databases, unchanged when it already was UTF-8.
#ifndef VANTREL_RECORDS_TEXT_ENCODING_H
#define VANTREL_RECORDS_TEXT_ENCODING_H

#include <string>
#include <string_view>

bool isUtf8(std::string_view text);

// text itself when it is UTF-8, else its bytes outside UTF-8 as Latin-1.
std::string asUtf8(std::string_view text);

#endif
