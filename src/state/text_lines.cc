#include "state/text_lines.h"

#include <climits>
#include <cstdlib>
#include <cstring>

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

int decimalToInt(const char* text) { return saturateToInt(decimalToInteger(text)); }

int saturateToInt(long long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double decimalToDouble(const char* text) { return std::strtod(text, nullptr); }
