/*
 * Converts doubles to ints or text without overflow at the extremes.
 */
#include "output/numbers.h"

#include <cmath>
#include <cstdio>

int saturateToInt(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

std::string integerText(double value) {
  char text[400];
  // Adding 0.0 turns the -0.0 of a small negative value into 0.
  std::snprintf(text, sizeof text, "%.0f", std::trunc(value) + 0.0);
  return text;
}

std::string decimalText(double value) {
  // The largest double has 309 integer digits; sign, point and six decimals make 317 characters.
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

std::string shortDecimalText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
