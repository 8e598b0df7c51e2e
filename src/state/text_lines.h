// Reading the state files: whole lines of any length, and the lenient number
// conversions of C's atoi/atof, which never fail on foreign text.
#ifndef VANTREL_STATE_TEXT_LINES_H
#define VANTREL_STATE_TEXT_LINES_H

#include <cstdio>
#include <string>
#include <vector>

// Every line of the rest of the file, each with its line feed when it has one
// (a last line without one is kept). A line is text: a NUL byte ends it.
std::vector<std::string> readLines(std::FILE* file);

// Optional leading blanks, an optional sign and the leading digits; anything
// after is ignored, no digits give 0. Values beyond the type saturate.
long long decimalToInteger(const char* text);
int decimalToInt(const char* text);
int saturateToInt(long long value);

// The longest leading number, as atof reads it; none gives 0.0.
double decimalToDouble(const char* text);

#endif
