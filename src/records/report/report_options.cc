/*
 * Reads the command line of the report into a ReportRequest. parseReportArguments separates
 * options from the two positional arguments and checks each value as it comes. Times go through
 * parseReportTime, which accepts Unix seconds or a UTC date with an optional time of day, and are
 * stored as seconds in decimal text. An empty parameter therefore means that the option was not
 * given.
 */
#include "records/report/report_options.h"

#include <cctype>
#include <cstdlib>

namespace {

bool allDigits(const std::string& text) {
  // Eighteen digits always fit in an int64_t, so the atoll calls on checked text cannot overflow.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the previous year, which puts the leap day last in
  // its year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is
  // 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads count digits of text at position into value.
bool number(const std::string& text, size_t position, size_t count, int64_t& value) {
  // substr throws when the position lies beyond the end, so the length is checked first.
  if (position + count > text.size()) return false;
  std::string part = text.substr(position, count);
  if (!allDigits(part)) return false;
  value = std::atoll(part.c_str());
  return true;
}

}  // namespace

bool parseReportTime(const std::string& text, bool endOfDay, int64_t& seconds) {
  // Digits alone are always seconds: 20240101 is not read as a date, and endOfDay has no effect.
  if (allDigits(text)) {
    seconds = std::atoll(text.c_str());
    return true;
  }
  int64_t y, mo, d, h = 0, mi = 0, s = 0;
  // The tests run from left to right, and the length check comes before text[4] and text[7] are
  // read.
  if (!number(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !number(text, 5, 2, mo) ||
      text[7] != '-' || !number(text, 8, 2, d)) {
    return false;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it serves as an index. 2024-02-29 passes, 2023-02-29 does not.
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && isLeap(y) ? 1 : 0)) {
    return false;
  }
  size_t at = 10;
  if (text.size() == at) {
    // A bare date as the upper bound includes its whole day: 1970-01-02 gives 86400 for --from and
    // 172799 for --to.
    seconds = daysFromCivil(y, mo, d) * 86400 + (endOfDay ? 86399 : 0);
    return true;
  }
  if ((text[at] != 'T' && text[at] != ' ') || !number(text, at + 1, 2, h) || text.size() < at + 6 ||
      text[at + 3] != ':' || !number(text, at + 4, 2, mi)) {
    return false;
  }
  at += 6;
  if (at < text.size() && text[at] == ':') {
    if (!number(text, at + 1, 2, s)) return false;
    at += 3;
  }
  if (at < text.size() && text[at] == 'Z') ++at;
  // Whatever follows the time and the optional Z is refused. A leap second is accepted, and
  // 23:59:60 equals 00:00:00 of the next day.
  if (at != text.size() || h > 23 || mi > 59 || s > 60) return false;
  seconds = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  return true;
}

// On false, error holds the reason and request may be partly filled.
bool parseReportArguments(const std::vector<std::string>& args, ReportRequest& request,
                          std::string& error) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      positional.push_back(arg);
      continue;
    }
    std::string name = arg, value;
    // Only the first "=" separates, so a value may contain others. Without one, the next argument
    // is taken as the value even if it begins with "--".
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      error = arg + " needs a value";
      return false;
    }
    ReportParameters& p = request.parameters;
    std::string* slot = name == "--host"      ? &p.host
                        : name == "--project" ? &p.project
                        : name == "--app"     ? &p.app
                        : name == "--from"    ? &p.from
                        : name == "--to"      ? &p.to
                                              : nullptr;
    if (slot == nullptr) {
      error = "unknown option " + name;
      return false;
    }
    // An empty slot is the only sign that an option is new, which is why empty values are refused
    // below.
    if (!slot->empty()) {
      error = name + " given twice";
      return false;
    }
    if (value.empty()) {
      error = name + " needs a value";
      return false;
    }
    if (name == "--host" && !allDigits(value)) {
      error = "--host " + value + ": not a host id (a whole number)";
      return false;
    }
    if (name == "--from" || name == "--to") {
      int64_t seconds = 0;
      if (!parseReportTime(value, name == "--to", seconds)) {
        error = name + " " + value +
                ": not a time (Unix seconds, YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]Z, UTC)";
        return false;
      }
      value = std::to_string(seconds);
    }
    *slot = value;
  }
  if (positional.size() != 2) {
    error = "report needs DATABASE and OUT.html";
    return false;
  }
  request.database = positional[0];
  request.output = positional[1];
  // Both bounds are seconds by now and compare as numbers; equal bounds pass.
  if (!request.parameters.from.empty() && !request.parameters.to.empty() &&
      std::atoll(request.parameters.from.c_str()) > std::atoll(request.parameters.to.c_str())) {
    error = "--from is after --to";
    return false;
  }
  return true;
}
