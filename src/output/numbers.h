// Numbers as the records and the state files carry them. Every stage that
// turns a measurement into a field goes through these, so one value reads
// the same wherever it appears.
#ifndef VANTREL_OUTPUT_NUMBERS_H
#define VANTREL_OUTPUT_NUMBERS_H

#include <string>

// A value truncated toward zero to a signed 32-bit integer. Values beyond the
// range stick at its ends instead of wrapping; NaN gives 0. Exact for every
// integer of the int range, so it also narrows a long long.
int saturateToInt(double value);

// The value truncated toward zero as decimal digits at full width: working
// sets above 2 GiB and long times never wrap (5 GiB reads 5368709120).
std::string integerText(double value);

// The value with "%f": six decimals.
std::string decimalText(double value);

// The value with "%g": six significant digits, no trailing zeros
// (1.5, 1024, 1.23457e+06).
std::string shortDecimalText(double value);

#endif
