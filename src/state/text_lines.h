// Reading the state files: whole lines of any length, and lenient decimal
// number conversions that never fail on foreign text.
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

// The longest leading decimal number: optional leading blanks, an optional
// sign, digits with an optional decimal point, and an optional exponent
// ("e" or "E", optional sign, digits); none gives 0.0. Only decimal text
// counts: "nan", "inf" and hexadecimal ("0x10") read as what their leading
// decimal digits give ("0x10" reads 0). Magnitudes beyond a double's range
// give the largest double of that sign, so that a saved value reads back as
// itself.
double decimalToDouble(const char* text);

#endif
