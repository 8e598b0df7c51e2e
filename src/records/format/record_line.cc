/*
 * Turns one line of a result file into a typed Record, or reports it as malformed or of an unknown
 * kind. parseRecordLine empties the record and the reason, picks a parser by how the line begins
 * and gives it a Builder, which appends the columns in order. Fields are views into the line; text
 * is copied when a column is stored. Builder and parsers share one reason: while it is empty all
 * is well, and finish() turns it into the verdict. After kMalformed the record may hold a type and
 * some of its values.
 */
#include "records/format/record_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

using Fields = std::vector<std::string_view>;

// A text with n semicolons gives n + 1 fields, so the result is never empty and f[0] can be read
// unchecked. Empty fields are kept: "a;;b;" gives "a", "", "b" and "", by which the parsers notice
// a record that ends in ";".
Fields splitFields(std::string_view text) {
  Fields fields;
  // Fields are short (a sample is a few digits): a plain scan beats a
  // library search per field.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ';') continue;
    fields.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

// The fields first..last (inclusive) joined again by ";".
std::string_view joined(const Fields& fields, size_t first, size_t last) {
  // Needs no copy because splitFields cut the fields from one text, where they still lie in order
  // with their semicolons between them. Fields of different texts, or first after last, would give
  // a meaningless length.
  const char* begin = fields[first].data();
  const char* end = fields[last].data() + fields[last].size();
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

// The cap of 19 digits lets readInteger add them up in 64 unsigned bits without overflow. Leading
// zeros count, so 20 digits are refused whatever their value; an empty text and a lone "-" fail
// the size test.
bool isInteger(std::string_view text) {
  size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size() || text.size() - i > 19) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

enum class IntegerReading { kNumber, kNotAnInteger, kOutOfRange };

// An integer field: an optional "-" and 1 to 19 digits, within int64_t.
// Read in place: a series of a thousand samples allocates nothing here.
IntegerReading readInteger(std::string_view text, int64_t& value) {
  if (!isInteger(text)) return IntegerReading::kNotAnInteger;
  bool negative = text[0] == '-';
  uint64_t magnitude = 0;  // 19 digits fit
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  constexpr uint64_t kMost = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // The negative side reaches one further: 9223372036854775808 is out of range, but with a "-"
  // before it it is accepted. Subtracting from 0 in unsigned arithmetic gives that lowest value
  // without a signed overflow.
  if (magnitude > kMost + (negative ? 1 : 0)) return IntegerReading::kOutOfRange;
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return IntegerReading::kNumber;
}

// Fills record.values one column at a time, checking each text against the
// column's type; the first failure is kept in reason.
class Builder {
 public:
  Builder(Record& record, std::string& reason) : record_(record), reason_(reason) {}

  void text(std::string_view value) { record_.values.push_back(Value{std::string(value)}); }
  void null() {
    Value v;
    v.null = true;
    record_.values.push_back(v);
  }
  void integer(std::string_view value, const char* what) { push(record_.values, value, what); }
  void real(std::string_view value, const char* what) { pushReal(record_.values, value, what); }
  void optionalReal(std::string_view value, const char* what) {
    // Must come before real(), since readReal refuses an empty text; here an empty field is
    // allowed and becomes a null column.
    if (value.empty()) return null();
    real(value, what);
  }
  // "app|friendly name": split at the first bar.
  void appAndFriendlyName(std::string_view value) {
    // Pushes two columns or, without a bar, none. Later bars stay in the friendly name: "a|b|c"
    // gives "a" and "b|c".
    size_t bar = value.find('|');
    if (bar == std::string_view::npos) return fail("application field without \"|\"", value);
    text(value.substr(0, bar));
    text(value.substr(bar + 1));
  }
  // processor model; project; app|friendly; platform; plan class
  void descriptor(const Fields& f, size_t first) {
    text(f[first]);
    text(f[first + 1]);
    appAndFriendlyName(f[first + 2]);
    text(f[first + 3]);
    text(f[first + 4]);
  }

  // The target is a parameter so that series() can pass a scratch vector and use only the failure
  // message. The value keeps its text as written beside the number: "007" is stored as "007" and
  // 7.
  void push(std::vector<Value>& into, std::string_view value, const char* what) {
    int64_t number = 0;
    switch (readInteger(value, number)) {
      case IntegerReading::kNumber: {
        Value v{std::string(value)};
        v.integer = number;
        into.push_back(std::move(v));
        return;
      }
      case IntegerReading::kOutOfRange:
        return fail(std::string(what) + " is out of range", value);
      case IntegerReading::kNotAnInteger:
        return fail(std::string(what) + " is not an integer", value);
    }
  }
  void pushReal(std::vector<Value>& into, std::string_view value, const char* what) {
    Value v{std::string(value)};
    switch (readReal(value, v.real)) {
      case RealReading::kNumber:
        into.push_back(std::move(v));
        return;
      case RealReading::kOutOfRange:
        return fail(std::string(what) + " is out of range", value);
      case RealReading::kNotANumber:
        return fail(std::string(what) + " is not a number", value);
    }
  }

  // Parsers need not stop after a failure: the columns that follow are still tried but cannot
  // change the reason. The failed column is not stored, so later ones move up; the values count
  // only if ok().
  void fail(const std::string& what, std::string_view value) {
    if (reason_.empty()) reason_ = what + ": \"" + quoteForMessage(value) + "\"";
  }
  bool ok() const { return reason_.empty(); }

 private:
  // Both belong to the caller and must outlive the Builder. The reason must be empty at
  // construction, or ok() is false from the start.
  Record& record_;
  std::string& reason_;
};

// Accepts one of four literal failure texts in place of the time, or a time followed by a process
// number in brackets. Digits are asked for, not their ranges, so "99:99:99 (7):" passes.
bool validPrefix(std::string_view prefix) {
  if (prefix == "time() failed" || prefix == "localtime() failed" ||
      prefix == "strftime() failed" || prefix == "sprintf() failed") {
    return true;
  }
  // HH:MM:SS (pid):
  if (prefix.size() < 13 || prefix[2] != ':' || prefix[5] != ':' || prefix.substr(8, 2) != " (" ||
      prefix.substr(prefix.size() - 2) != "):") {
    return false;
  }
  for (size_t i : {0, 1, 3, 4, 6, 7}) {
    if (prefix[i] < '0' || prefix[i] > '9') return false;
  }
  // The shortest form, "12:34:56 (7):", has 13 characters: the number starts at index 10 and is 13
  // - 12 = 1 long. The size test above also keeps the fixed indices within the text.
  return isInteger(prefix.substr(10, prefix.size() - 12));
}

LineMatch fieldCount(std::string& reason, const char* tag, size_t got, const char* expected) {
  reason =
      std::string(tag) + " record has " + std::to_string(got) + " fields, expected " + expected;
  return LineMatch::kMalformed;
}

LineMatch finish(const Builder& b) { return b.ok() ? LineMatch::kRecord : LineMatch::kMalformed; }

// "%s method 3;%d" and "%s cycle%d": the two lines that begin like log lines.
LineMatch parsePrefixed(std::string_view line, Record& record, Builder& b, std::string& reason) {
  size_t method = line.find(" method 3;");
  if (method != std::string_view::npos && line.find(';') == method + 9) {
    std::string_view prefix = line.substr(0, method);
    if (!validPrefix(prefix)) {
      reason =
          "header line with a bad time and process prefix: \"" + quoteForMessage(prefix) + "\"";
      return LineMatch::kMalformed;
    }
    record.type = RecordType::kMethod;
    b.text(prefix);
    b.integer(line.substr(method + 10), "clock_mhz");
    return finish(b);
  }
  size_t cycle = line.rfind(" cycle");
  if (cycle == std::string_view::npos || line.find(';') != std::string_view::npos) {
    return LineMatch::kUnknownTag;
  }
  std::string_view prefix = line.substr(0, cycle);
  std::string_view number = line.substr(cycle + 6);
  // Other text may hold " cycle" too, so a bad prefix or number makes the line unknown, not
  // malformed. A number of the right form but beyond int64_t passes here and fails in b.integer,
  // which does make it malformed.
  if (!validPrefix(prefix) || !isInteger(number)) return LineMatch::kUnknownTag;
  record.type = RecordType::kCycle;
  b.text(prefix);
  b.integer(number, "cycle");
  return finish(b);
}

LineMatch parseActiveTask(std::string_view text, Record& record, Builder& b, std::string& reason) {
  Fields f = splitFields(text);
  if (f.size() != 5 && f.size() != 6) return fieldCount(reason, "Activetask", f.size(), "5 or 6");
  record.type = RecordType::kActiveTask;
  b.descriptor(f, 0);
  if (f.size() == 6) {
    b.text(f[5]);
  } else {
    b.null();
  }
  return finish(b);
}

// Records without a time stamp, by their first field.
LineMatch parseUnstamped(const Fields& f, Record& record, Builder& b, std::string& reason) {
  std::string_view head = f[0];
  size_t n = f.size();
  if (head == "Longueur_wu") {
    if (n != 2) return fieldCount(reason, "Longueur_wu", n, "2");
    record.type = RecordType::kLongueurWu;
    b.integer(f[1], "seconds");
  } else if (head == "Credit_cycle") {
    if (n != 3) return fieldCount(reason, "Credit_cycle", n, "3");
    record.type = RecordType::kCreditCycle;
    b.real(f[1], "credit");
    b.integer(f[2], "cycle_count");
  } else if (head == "hostid") {
    if (n != 2) return fieldCount(reason, "hostid", n, "2");
    record.type = RecordType::kHostId;
    b.integer(f[1], "hostid");
  } else if (head == "p_model") {
    if (n < 4) return fieldCount(reason, "p_model", n, "at least 4");
    record.type = RecordType::kProcessorModel;
    // The name may itself hold ";", so the two counts are taken from the end and the name is what
    // lies between. "p_model;A;B;4;8" has n = 5: fields 1 to 2 give "A;B", then come 4 and 8. The
    // minimum of n keeps first from passing last in joined().
    b.text(joined(f, 1, n - 3));
    b.integer(f[n - 2], "client_cpus");
    b.integer(f[n - 1], "host_cpus");
  } else if (head == "edd") {
    if (n < 3) return fieldCount(reason, "edd", n, "at least 3");
    record.type = RecordType::kDisplayAdapter;
    b.text(f[1]);
    b.text(joined(f, 2, n - 1));
  } else if (head == "GPU") {
    if (n < 7) return fieldCount(reason, "GPU", n, "at least 7");
    record.type = RecordType::kGpu;
    b.text(f[1]);
    b.integer(f[2], "device_num");
    b.text(joined(f, 3, n - 4));
    b.integer(f[n - 3], "target");
    b.integer(f[n - 2], "compute_units");
    b.integer(f[n - 1], "clock_mhz");
  } else if (head == "projet") {
    if (n < 3) return fieldCount(reason, "projet", n, "at least 3");
    record.type = RecordType::kProjet;
    b.text(f[1]);
    b.text(joined(f, 2, n - 1));
  } else {
    return LineMatch::kUnknownTag;
  }
  return finish(b);
}

// A series record: descriptor at f[first..first+4], then one field per
// sample; its values end with the samples' count, greatest values and
// packed text.
void series(const Fields& f, size_t first, Record& record, Builder& b) {
  // If the descriptor fails, the loop below does not run. The caller has made sure of at least one
  // sample, without which greatest would stay empty and joined() would get first after last.
  b.descriptor(f, first);
  // Each sample is checked and compared, not kept: a record of a million
  // samples takes no more memory than its line. The greatest of each part
  // is the first sample that no later one exceeds.
  struct Greatest {
    std::string_view text;
    int64_t integer = 0;
    double real = 0;
  } greatest[2];
  const bool real = record.type == RecordType::kOccupation;
  for (size_t i = first + 5; i < f.size() && b.ok(); ++i) {
    std::string_view parts[2] = {f[i], {}};
    size_t count = 1;
    int64_t integers[2] = {0, 0};
    double reals[2] = {0, 0};
    if (record.type == RecordType::kCheck) {
      size_t bar = f[i].find('|');
      if (bar == std::string_view::npos) return b.fail("CPU time sample without \"|\"", f[i]);
      parts[0] = f[i].substr(0, bar);
      parts[1] = f[i].substr(bar + 1);
      count = 2;
      const char* what[2] = {"CPU time sample", "checkpoint CPU time sample"};
      for (size_t c = 0; c < 2; ++c) {
        if (readInteger(parts[c], integers[c]) != IntegerReading::kNumber) {
          // The scratch vector is thrown away: the sample is known to be bad, and push() reads it
          // again only to word the reason, out of range or not an integer.
          std::vector<Value> told;
          return b.push(told, parts[c], what[c]);
        }
      }
    } else if (real) {
      if (readReal(parts[0], reals[0]) != RealReading::kNumber) {
        std::vector<Value> told;
        return b.pushReal(told, parts[0], "slot size sample");
      }
    } else if (readInteger(parts[0], integers[0]) != IntegerReading::kNumber) {
      std::vector<Value> told;
      return b.push(told, parts[0], "working-set sample");
    }
    for (size_t c = 0; c < count; ++c) {
      // The first sample is taken whatever its value, so a series of zeros or negative numbers
      // still gets a text. The two parts are compared apart: "3|5;8|2" gives 8 and 5, from
      // different samples.
      bool larger = i == first + 5 ||
                    (real ? reals[c] > greatest[c].real : integers[c] > greatest[c].integer);
      if (larger) greatest[c] = {parts[c], integers[c], reals[c]};
    }
  }
  if (!b.ok()) return;
  Value count{std::to_string(f.size() - first - 5)};
  count.integer = static_cast<int64_t>(f.size() - first - 5);
  record.values.push_back(std::move(count));
  for (size_t c = 0; c < (record.type == RecordType::kCheck ? 2u : 1u); ++c) {
    Value value{std::string(greatest[c].text)};
    value.integer = greatest[c].integer;
    value.real = greatest[c].real;
    record.values.push_back(std::move(value));
  }
  b.text(joined(f, first + 5, f.size() - 1));
}

// Needs two fields at least, which parseRecordLine checks. Each branch tests the count before it
// reads further fields by index. The order of the pushes is the order of the columns, so moving
// one changes what is stored where.
LineMatch parseStamped(const Fields& f, Record& record, Builder& b, std::string& reason) {
  size_t n = f.size();
  std::string_view tag = f[1];
  std::string_view label = tag;
  std::string_view workUnit;
  // Only the first bar splits, so a work unit's name may hold others. Three labels require the
  // bar: without it they make the line malformed, while a bar after any other label makes it
  // unknown.
  size_t bar = tag.find('|');
  if (bar != std::string_view::npos) {
    label = tag.substr(0, bar);
    workUnit = tag.substr(bar + 1);
    if (label != "conso" && label != "check" && label != "duree") return LineMatch::kUnknownTag;
  } else if (label == "conso" || label == "check" || label == "duree") {
    reason = std::string(label) + " record without its work unit (\"" + std::string(label) + "|\")";
    return LineMatch::kMalformed;
  }
  auto stamp = [&] { b.integer(f[0], "time"); };

  if (label == "delai") {
    if (n != 7 || !f[4].empty()) return fieldCount(reason, "delai", n, "7 with an empty fifth");
    record.type = RecordType::kDelai;
    stamp();
    b.text(f[2]);
    b.appAndFriendlyName(f[3]);
    b.integer(f[5], "received");
    b.integer(f[6], "deadline");
  } else if (label == "resources") {
    if (n != 9) return fieldCount(reason, "resources", n, "9");
    record.type = RecordType::kResources;
    stamp();
    b.text(f[2]);
    b.descriptor(f, 3);
    b.text(f[8]);
  } else if (label == "active_project") {
    if (n != 7) return fieldCount(reason, "active_project", n, "7");
    record.type = RecordType::kActiveProject;
    stamp();
    b.text(f[2]);
    b.text(f[3]);
    b.integer(f[4], "client_cpus");
    b.integer(f[5], "clock_mhz");
    b.text(f[6]);
  } else if (label == "upload") {
    if (n != 9) return fieldCount(reason, "upload", n, "9");
    record.type = RecordType::kUpload;
    stamp();
    b.descriptor(f, 2);
    b.real(f[7], "output_bytes");
    b.optionalReal(f[8], "final_cpu_time");
  } else if (label == "download") {
    bool open = n == 6 && f[5].empty();
    if (!open && n != 7) return fieldCount(reason, "download", n, "6 (ending in \";\") or 7");
    record.type = RecordType::kDownload;
    stamp();
    b.text(f[2]);
    b.appAndFriendlyName(f[3]);
    b.real(f[4], "input_bytes");
    if (open) {
      b.null();
      b.null();
    } else {
      b.text(f[5]);
      b.optionalReal(f[6], "final_cpu_time");
    }
  } else if (label == "conso" || label == "check" || label == "occupation") {
    const size_t first = 2;
    // The label is a slice of the line with no terminating zero, so it is copied before it is
    // passed as a C string.
    if (n < first + 6) return fieldCount(reason, std::string(label).c_str(), n, "at least 8");
    record.type = label == "conso"   ? RecordType::kConso
                  : label == "check" ? RecordType::kCheck
                                     : RecordType::kOccupation;
    stamp();
    if (label != "occupation") b.text(workUnit);
    series(f, first, record, b);
  } else if (label == "duree") {
    if (n != 10 || !f[9].empty()) return fieldCount(reason, "duree", n, "10 ending in \";\"");
    record.type = RecordType::kDuree;
    stamp();
    b.text(workUnit);
    b.descriptor(f, 2);
    b.optionalReal(f[7], "final_cpu_time");
    b.optionalReal(f[8], "final_elapsed_time");
  } else if (label == "run") {
    // The accounting's records end with ";", the final phase's do not; a
    // resources text is never empty.
    bool accounted = f[n - 1].empty();
    // Ten fields can mean either phase. If the last is empty, fixed is 9: no resources and
    // final_phase 0. If it holds text, fixed is 10: that text is the resources and final_phase is
    // 1. Nine fields must end in a text, eleven in an empty field.
    size_t fixed = accounted ? n - 1 : n;  // fields up to the weight or resources
    if (fixed != 9 && fixed != 10) return fieldCount(reason, "run", n, "9 to 11");
    record.type = RecordType::kRun;
    stamp();
    b.text(f[2]);
    b.descriptor(f, 3);
    b.integer(f[8], "weight");
    if (fixed == 10) {
      b.text(f[9]);
    } else {
      b.null();
    }
    b.integer(accounted ? "0" : "1", "final_phase");
  } else if (label == "New_wu") {
    if (n != 5) return fieldCount(reason, "New_wu", n, "5");
    record.type = RecordType::kNewWu;
    stamp();
    b.text(f[2]);
    b.appAndFriendlyName(f[3]);
    b.integer(f[4], "count");
  } else if (label == "Dl_app") {
    if (n != 6 || !f[5].empty()) return fieldCount(reason, "Dl_app", n, "6 ending in \";\"");
    record.type = RecordType::kDlApp;
    stamp();
    b.text(f[2]);
    b.appAndFriendlyName(f[3]);
    b.real(f[4], "app_bytes");
  } else {
    return LineMatch::kUnknownTag;
  }
  return finish(b);
}

}  // namespace

RealReading readReal(std::string_view text, double& value) {
  value = 0;
  // Decimal forms only ("%f", "%g"): both databases read them alike.
  bool digitFirst = !text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
  // Keeps out "inf" and "nan", which from_chars would accept. A text such as ".5" or "+1" is
  // already refused by its first character.
  for (size_t i = 0; i < text.size() && digitFirst; ++i) {
    char c = text[i];
    digitFirst = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  }
  if (!digitFirst) return RealReading::kNotANumber;
  // Correctly rounded and independent of the locale, as strtod in "C".
  double parsed = 0;
  const char* end = text.data() + text.size();
  std::from_chars_result read = std::from_chars(text.data(), end, parsed);
  if (read.ptr != end) return RealReading::kNotANumber;
  if (read.ec == std::errc::invalid_argument) return RealReading::kNotANumber;
  // What overflows or underflows a double, or falls among the subnormal
  // numbers, is refused: PostgreSQL's double precision refuses the first
  // two, SQLite would keep 0 or infinity, and no measure of Vantrel's lies
  // there. A zero read from a mantissa with a digit other than 0 underflowed.
  bool underflow = false;
  // "1e-400" has a 1 before its exponent and is refused; "0.000e5" has only zeros there and is a
  // true 0. The exponent's own digits are not looked at.
  for (size_t i = 0; parsed == 0 && i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    underflow = underflow || (text[i] >= '1' && text[i] <= '9');
  }
  if (read.ec == std::errc::result_out_of_range || underflow || !std::isfinite(parsed) ||
      (parsed != 0 && std::fabs(parsed) < std::numeric_limits<double>::min())) {
    return RealReading::kOutOfRange;
  }
  value = parsed;
  return RealReading::kNumber;
}

std::string quoteForMessage(std::string_view text) {
  std::string out;
  // The limit counts bytes of the input: an escaped byte takes four characters, a tab for example
  // "\x09", so 60 bytes can grow to 240 before the "...".
  for (size_t i = 0; i < text.size() && i < 60; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  if (text.size() > 60) out += "...";
  return out;
}

LineMatch parseRecordLine(std::string_view line, Record& record, std::string& reason) {
  record.values.clear();
  reason.clear();
  Builder b(record, reason);
  constexpr std::string_view kActiveTask = "Activetask\t";
  if (line.substr(0, kActiveTask.size()) == kActiveTask) {
    return parseActiveTask(line.substr(kActiveTask.size()), record, b, reason);
  }
  Fields f = splitFields(line);
  // A line whose first field is an integer is settled here, and an unknown label is not tried
  // against the other forms. A lone number has just one field and goes on below.
  if (f.size() >= 2 && isInteger(f[0])) return parseStamped(f, record, b, reason);
  LineMatch unstamped = parseUnstamped(f, record, b, reason);
  if (unstamped != LineMatch::kUnknownTag) return unstamped;
  reason.clear();
  return parsePrefixed(line, record, b, reason);
}
