#include "state/text_lines.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "output/numbers.h"

std::vector<std::string> readLines(std::FILE* file) {
  std::string content;
  char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) content.append(block, got);

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    end = end == std::string::npos ? content.size() : end + 1;
    std::string line = content.substr(start, end - start);
    line.resize(std::strlen(line.c_str()));
    lines.push_back(std::move(line));
    start = end;
  }
  return lines;
}

long long decimalToInteger(const char* text) { return std::strtoll(text, nullptr, 10); }

int decimalToInt(const char* text) {
  return saturateToInt(static_cast<double>(decimalToInteger(text)));
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of decimal digits at text.
std::size_t digitsAt(const char* text) {
  std::size_t length = 0;
  while (isDigit(text[length])) ++length;
  return length;
}

}  // namespace

double decimalToDouble(const char* text) {
  const char* start = text;
  while (std::isspace(static_cast<unsigned char>(*start))) ++start;
  const char* end = start;
  if (*end == '+' || *end == '-') ++end;
  std::size_t whole = digitsAt(end);
  end += whole;
  std::size_t fraction = 0;
  if (*end == '.') {
    fraction = digitsAt(end + 1);
    if (whole + fraction > 0) end += 1 + fraction;
  }
  if (whole + fraction == 0) return 0.0;
  if (*end == 'e' || *end == 'E') {
    const char* exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    std::size_t digits = digitsAt(exponent);
    if (digits > 0) end = exponent + digits;
  }
  // The span is plain decimal text, so strtod reads exactly it and nothing
  // of what follows (no hexadecimal prefix, no "inf" or "nan").
  std::string number(start, end);
  double value = std::strtod(number.c_str(), nullptr);
  // Beyond a double's range strtod gives infinity, which "%f" saves as "inf"
  // and which would then read back as 0: the largest double is written as
  // decimal digits and reads back as itself.
  if (std::isinf(value)) return value > 0 ? DBL_MAX : -DBL_MAX;
  return value;
}
