/*
 * Turns one line of a result file into a typed Record, or into a reason why it is not one.
 * parseRecordLine picks the line's family (tabbed, stamped, unstamped or prefixed), the family's
 * parser finds the record type by its tag, and the field count is checked before any field is
 * indexed. Values then go through a Builder in the column order of the definitions in
 * record_formats.h. The Builder and its callers share the reason string: an empty one means
 * success so far, so it has to be empty when reading starts. Records whose layout varies, such as
 * series, downloads and runs, have readers of their own.
 */
#include "records/reading/record_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <vector>

#include "format/record_formats.h"

namespace {

using Fields = std::vector<std::string_view>;

// N separators give N + 1 fields, empty ones included: "a;;b;" gives "a", "", "b" and "". Even an
// empty text gives one field, so f[0] exists for callers. The fields are views into text, which
// has to outlive them.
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
  // Copies nothing: it spans the bytes from the first field to the end of the last, separators
  // included. This holds only for fields that splitFields cut from one line.
  const char* begin = fields[first].data();
  const char* end = fields[last].data() + fields[last].size();
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

// Refuses an empty text, a lone "-", a leading "+" and more than 19 digits. The digit limit is
// what lets readInteger accumulate without overflowing; whether the number fits int64_t is decided
// there.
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
  // A negative number may be one larger in magnitude: "-9223372036854775808" is read, the same
  // digits without "-" are out of range. The subtraction below is done unsigned because that
  // magnitude has no positive int64_t to negate.
  if (magnitude > kMost + (negative ? 1 : 0)) return IntegerReading::kOutOfRange;
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return IntegerReading::kNumber;
}

// Fills record.values one column at a time, checking each text against the
// column's type; the first failure is kept in reason.
class Builder {
 public:
  // Both references are kept, so record and reason have to outlive the Builder. A failed column
  // adds no value and later columns may still be added, so after a failure the values no longer
  // line up with the columns and are not to be used.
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
    // An empty field becomes a null value, which stays distinct from a measured 0.
    if (value.empty()) return null();
    real(value, what);
  }
  // "app|friendly name": split at the first bar.
  void appAndFriendlyName(std::string_view value) {
    size_t bar = value.find('|');
    if (bar == std::string_view::npos) return fail("application field without \"|\"", value);
    // Only the first bar separates: "app|a|b" gives "app" and "a|b". Either part may be empty.
    text(value.substr(0, bar));
    text(value.substr(bar + 1));
  }
  // processor model; project; app|friendly; platform; plan class
  void descriptor(const Fields& f, size_t first) {
    // Five fields become six values, since the third holds two names. Nothing here checks that f
    // reaches first + 4; the callers check the field count beforehand.
    text(f[first]);
    text(f[first + 1]);
    appAndFriendlyName(f[first + 2]);
    text(f[first + 3]);
    text(f[first + 4]);
  }

  // The target vector is a parameter so that series() can send a bad sample through here for its
  // message alone, without touching the record.
  void push(std::vector<Value>& into, std::string_view value, const char* what) {
    int64_t number = 0;
    switch (readInteger(value, number)) {
      case IntegerReading::kNumber: {
        // The value keeps the text as written next to the parsed number, so a form such as "007"
        // is not lost.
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

  void fail(const std::string& what, std::string_view value) {
    // Later failures are dropped, so the message names the leftmost bad column and not a
    // consequence of it.
    if (reason_.empty()) reason_ = what + ": \"" + quoteForMessage(value) + "\"";
  }
  bool ok() const { return reason_.empty(); }

 private:
  Record& record_;
  std::string& reason_;
};

bool validPrefix(std::string_view prefix) {
  // These four texts stand where the time and process would be, and are accepted as whole
  // prefixes.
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
  // Drops the 10 bytes up to the opening parenthesis and the 2 closing ones: of the 16 bytes of
  // "12:01:02 (4242):" the 4 from offset 10 are left, "4242".
  return isInteger(prefix.substr(10, prefix.size() - 12));
}

// Sets the reason and hands back kMalformed, so that a caller can return the call itself before
// reading any field.
LineMatch fieldCount(std::string& reason, const char* tag, size_t got,
                     const std::string& expected) {
  reason =
      std::string(tag) + " record has " + std::to_string(got) + " fields, expected " + expected;
  return LineMatch::kMalformed;
}

LineMatch finish(const Builder& b) { return b.ok() ? LineMatch::kRecord : LineMatch::kMalformed; }

template <class R>
constexpr bool hasKind(format::Kind kind) {
  for (const format::Field& field : R::fields) {
    if (field.kind == kind) return true;
  }
  return false;
}

// The field count a record's definition asks for, in the words of the
// problem reported when a line has another.
template <class R>
std::string expectedFields() {
  const std::string count = std::to_string(format::fileFieldCount<R>());
  if (hasKind<R>(format::Kind::kFreeText) || hasKind<R>(format::Kind::kSeries)) {
    return "at least " + count;
  }
  if (R::trailing) return count + " ending in \";\"";
  static const char* const kOrdinals[] = {"first", "second",  "third",  "fourth", "fifth",
                                          "sixth", "seventh", "eighth", "ninth",  "tenth"};
  // Here at is a position in the line, counted from 0, not in the definition: a descriptor moves
  // it by several fields at once. At 2 the message says "third"; from 10 on there is no word for
  // it, and the plain count is returned.
  size_t at = format::firstFieldIndex<R>();
  for (const format::Field& field : R::fields) {
    if (field.kind == format::Kind::kStamp) continue;  // the line's first field
    if (field.kind == format::Kind::kEmpty && at < 10) {
      return count + " with an empty " + kOrdinals[at];
    }
    at += format::fileFieldsOf(field.kind);
  }
  return count;
}

// Whether the line has the fields the definition asks for: exactly their
// count, or at least it where a free text or series takes the surplus, and
// its always-empty fields empty.
template <class R>
bool fieldsFit(const Fields& f) {
  constexpr size_t count = format::fileFieldCount<R>();
  if (hasKind<R>(format::Kind::kFreeText) || hasKind<R>(format::Kind::kSeries)) {
    return f.size() >= count;
  }
  if (f.size() != count) return false;
  // A line that ends with ";" splits into one more, empty, field; a trailing record counts it and
  // requires it to be empty.
  if (R::trailing && !f.back().empty()) return false;
  size_t at = format::firstFieldIndex<R>();
  for (const format::Field& field : R::fields) {
    if (field.kind == format::Kind::kStamp) continue;  // the line's first field
    if (field.kind == format::Kind::kEmpty && !f[at].empty()) return false;
    at += format::fileFieldsOf(field.kind);
  }
  return true;
}

// Reads a record's fields in the order of its definition, one value per
// column: a descriptor and an application name give several. A series is
// left to series(). A free text takes the surplus fields of the line.
template <class R>
void readFields(const Fields& f, std::string_view workUnit, Builder& b) {
  // Counts the extra ";" that a free text contains. Records with an optional text may come one
  // field short, which makes this unsigned difference wrap; only the free-text case uses it, so a
  // definition with a free text needs at least its full count here.
  const size_t surplus = f.size() - format::fileFieldCount<R>();
  size_t at = format::firstFieldIndex<R>();
  for (const format::Field& field : R::fields) {
    switch (field.kind) {
      case format::Kind::kStamp:
        b.integer(f[0], field.name);
        break;
      case format::Kind::kWorkUnit:
        // The work unit comes out of the tag, not from a field of its own, so the position does
        // not move.
        b.text(workUnit);
        break;
      case format::Kind::kLogPrefix:
      case format::Kind::kSeries:
        // Gives no value: parsePrefixed reads the log prefix and series() the samples.
        break;
      case format::Kind::kInteger:
        b.integer(f[at++], field.name);
        break;
      case format::Kind::kReal:
        b.real(f[at++], field.name);
        break;
      case format::Kind::kOptionalReal:
        b.optionalReal(f[at++], field.name);
        break;
      case format::Kind::kText:
        b.text(f[at++]);
        break;
      case format::Kind::kOptionalText:
        // The empty field after a final ";" must not pass for the optional text. In a trailing
        // record of 6 fields a position of 5 gives null; with 7 fields the same position gives the
        // text.
        if (at < f.size() - (R::trailing ? 1 : 0)) {
          b.text(f[at++]);
        } else {
          b.null();
        }
        break;
      case format::Kind::kFreeText:
        // With a surplus of 2 and the text at field 3, fields 3 to 5 are joined and reading goes
        // on at 6, so the ";" inside the text are preserved.
        b.text(joined(f, at, at + surplus));
        at += surplus + 1;
        break;
      case format::Kind::kAppName:
        b.appAndFriendlyName(f[at++]);
        break;
      case format::Kind::kDescriptor:
        b.descriptor(f, at);
        at += 5;
        break;
      case format::Kind::kEmpty:
        ++at;
        break;
    }
  }
}

// A record whose fields are all read by readFields.
template <class R>
LineMatch readRecord(const Fields& f, RecordType type, Record& record, Builder& b,
                     std::string& reason, std::string_view workUnit = {}) {
  // Has to come before readFields, which indexes the fields without checking their number.
  if (!fieldsFit<R>(f)) return fieldCount(reason, R::name, f.size(), expectedFields<R>());
  record.type = type;
  readFields<R>(f, workUnit, b);
  return finish(b);
}

// The two lines that begin like log lines: "PREFIX method 3;N" and
// "PREFIX cycleN".
LineMatch parsePrefixed(std::string_view line, Record& record, Builder& b, std::string& reason) {
  static_assert(format::Method::shape == format::Shape::kPrefixed && !format::Method::glued);
  static_assert(format::Cycle::shape == format::Shape::kPrefixed && format::Cycle::glued);
  // With two fields each, the prefix and one number, fields[1] below names the number.
  static_assert(std::size(format::Method::fields) == 2 && std::size(format::Cycle::fields) == 2);
  const std::string methodMark = std::string(" ") + format::Method::name + ";";
  size_t method = line.find(methodMark);
  // The mark's ";" has to be the first one in the line. In "12:01:02 (4242): method 3;2995" the
  // mark starts at 16 and is 10 bytes long, and the first ";" is at 25. With an earlier ";" the
  // line is no header as it stands, which leaves it to the reader's search for a glued one.
  if (method != std::string_view::npos && line.find(';') == method + methodMark.size() - 1) {
    std::string_view prefix = line.substr(0, method);
    if (!validPrefix(prefix)) {
      reason =
          "header line with a bad time and process prefix: \"" + quoteForMessage(prefix) + "\"";
      return LineMatch::kMalformed;
    }
    record.type = RecordType::kMethod;
    b.text(prefix);
    b.integer(line.substr(method + methodMark.size()), format::Method::fields[1].name);
    return finish(b);
  }
  const std::string cycleMark = std::string(" ") + format::Cycle::name;
  size_t cycle = line.rfind(cycleMark);
  if (cycle == std::string_view::npos || line.find(';') != std::string_view::npos) {
    return LineMatch::kUnknownTag;
  }
  std::string_view prefix = line.substr(0, cycle);
  std::string_view number = line.substr(cycle + cycleMark.size());
  // A bad prefix is an unknown line here, not a malformed record as for the header: free text can
  // also end in such a word and number, and the reader keeps unknown lines as GPU messages while
  // it is among the host records.
  if (!validPrefix(prefix) || !isInteger(number)) return LineMatch::kUnknownTag;
  record.type = RecordType::kCycle;
  b.text(prefix);
  b.integer(number, format::Cycle::fields[1].name);
  return finish(b);
}

LineMatch parseActiveTask(std::string_view text, Record& record, Builder& b, std::string& reason) {
  using R = format::ActiveTask;
  Fields f = splitFields(text);
  constexpr size_t most = format::fileFieldCount<R>();  // the resources text is optional
  // One field less means that the resources text was left out; readFields then stores a null for
  // an optional text, so the number of values stays the same.
  if (f.size() != most - 1 && f.size() != most) {
    return fieldCount(reason, R::name, f.size(),
                      std::to_string(most - 1) + " or " + std::to_string(most));
  }
  record.type = RecordType::kActiveTask;
  readFields<R>(f, {}, b);
  return finish(b);
}

// Records without a time stamp, by their first field.
LineMatch parseUnstamped(const Fields& f, Record& record, Builder& b, std::string& reason) {
  // The whole first field has to equal a name. When none does, record and reason are left
  // untouched, and parseRecordLine can go on to the prefixed form.
  std::string_view head = f[0];
  if (head == format::LongueurWu::name) {
    return readRecord<format::LongueurWu>(f, RecordType::kLongueurWu, record, b, reason);
  }
  if (head == format::CreditCycle::name) {
    return readRecord<format::CreditCycle>(f, RecordType::kCreditCycle, record, b, reason);
  }
  if (head == format::HostId::name) {
    return readRecord<format::HostId>(f, RecordType::kHostId, record, b, reason);
  }
  if (head == format::ProcessorModel::name) {
    return readRecord<format::ProcessorModel>(f, RecordType::kProcessorModel, record, b, reason);
  }
  if (head == format::DisplayAdapter::name) {
    return readRecord<format::DisplayAdapter>(f, RecordType::kDisplayAdapter, record, b, reason);
  }
  if (head == format::Gpu::name)
    return readRecord<format::Gpu>(f, RecordType::kGpu, record, b, reason);
  if (head == format::Projet::name) {
    return readRecord<format::Projet>(f, RecordType::kProjet, record, b, reason);
  }
  return LineMatch::kUnknownTag;
}

// A series record: descriptor at f[first..first+4], then one field per
// sample; its values end with the samples' count, greatest values and
// packed text.
void series(const Fields& f, size_t first, Record& record, Builder& b) {
  b.descriptor(f, first);
  // Each sample is checked and compared, not kept: a record of a million
  // samples takes no more memory than its line. The greatest of each part
  // is the first sample that no later one exceeds.
  struct Greatest {
    std::string_view text;
    int64_t integer = 0;
    double real = 0;
  } greatest[2];
  // Relies on readSeries having set record.type before the call; the type decides how each sample
  // is read and how many parts it has.
  const bool real = record.type == RecordType::kOccupation;
  // The samples start after the five descriptor fields. A failure in the stamp or descriptor keeps
  // the loop from starting, and its reason is the one reported.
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
          // The sample has already failed to parse; push reads it again only to word the reason,
          // and adds nothing to this scratch vector.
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
      // The first sample is taken whatever its value, so a series of -5 and -3 gives -3 and not
      // the initial 0. The comparison is strict, so of equal samples the first one's text stays.
      // The two parts of a CPU time sample compete separately: "10|4;8|6" gives 10 and 6.
      bool larger = i == first + 5 ||
                    (real ? reals[c] > greatest[c].real : integers[c] > greatest[c].integer);
      if (larger) greatest[c] = {parts[c], integers[c], reals[c]};
    }
  }
  if (!b.ok()) return;
  // With the descriptor at field 2, a line of 10 fields has 10 - 2 - 5 = 3 samples. The packed
  // text added last needs at least one sample field to exist.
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

// A series record (its samples read by series()).
template <class R>
LineMatch readSeries(const Fields& f, RecordType type, Record& record, Builder& b,
                     std::string& reason, std::string_view workUnit) {
  static_assert(std::size(R::fields) >= 3 &&
                R::fields[std::size(R::fields) - 2].kind == format::Kind::kDescriptor);
  if (!fieldsFit<R>(f)) return fieldCount(reason, R::name, f.size(), expectedFields<R>());
  // Set before series() runs, which chooses the sample format by it.
  record.type = type;
  b.integer(f[0], R::fields[0].name);
  if (R::shape == format::Shape::kUnitStamped) b.text(workUnit);
  series(f, format::firstFieldIndex<R>(), record, b);
  return finish(b);
}

// Written at identification with the input size alone and a ";" after it,
// or completed with the plan class and final CPU time.
LineMatch readDownload(const Fields& f, Record& record, Builder& b, std::string& reason) {
  using R = format::Download;
  static_assert(format::fileFieldCount<R>() == 7 && R::fields[4].kind == format::Kind::kText &&
                R::fields[5].kind == format::Kind::kOptionalReal);
  size_t n = f.size();
  // The short form ends in ";", so it splits into 6 fields of which the last is empty. Six fields
  // with text in the last are refused.
  bool open = n == 6 && f[5].empty();
  if (!open && n != 7) return fieldCount(reason, R::name, n, "6 (ending in \";\") or 7");
  if (!open) return readRecord<R>(f, RecordType::kDownload, record, b, reason);
  record.type = RecordType::kDownload;
  b.integer(f[0], R::fields[0].name);
  b.text(f[2]);
  b.appAndFriendlyName(f[3]);
  // Field 4 of the line is fields[3] of the definition, because the line also holds the tag, which
  // has no entry there.
  b.real(f[4], R::fields[3].name);
  // The two nulls stand for the plan class and the final CPU time, so both forms give the same
  // number of values.
  b.null();
  b.null();
  return finish(b);
}

// The accounting's run records end with ";", the final phase's do not; a
// resources text is never empty.
LineMatch readRun(const Fields& f, Record& record, Builder& b, std::string& reason) {
  static_assert(format::fileFieldCount<format::RunAccounted>() ==
                format::fileFieldCount<format::RunFinal>() + 1);
  constexpr size_t most = format::fileFieldCount<format::RunFinal>();
  size_t n = f.size();
  // The last field decides the form, since the count alone cannot: a line with exactly most fields
  // is either a final record with its resources or an accounted one without them. The caller
  // guarantees at least two fields, so n - 1 is valid.
  bool accounted = f[n - 1].empty();
  size_t fixed = accounted ? n - 1 : n;  // fields up to the weight or resources
  if (fixed != most - 1 && fixed != most) {
    return fieldCount(reason, format::RunFinal::name, n,
                      std::to_string(most - 1) + " to " + std::to_string(most + 1));
  }
  record.type = RecordType::kRun;
  if (accounted) {
    readFields<format::RunAccounted>(f, {}, b);
  } else {
    readFields<format::RunFinal>(f, {}, b);
  }
  // The phase is not a field of the line. It is added last, after the columns that readFields
  // produced, from the form found above.
  b.integer(accounted ? "0" : "1", "final_phase");
  return finish(b);
}

LineMatch parseStamped(const Fields& f, Record& record, Builder& b, std::string& reason) {
  std::string_view tag = f[1];
  std::string_view label = tag;
  std::string_view workUnit;
  // These records carry their work unit in the tag, as "label|unit". For them a tag without a bar
  // is malformed, while a bar after another label makes the tag unknown. The split is at the first
  // bar, so the unit itself may contain more.
  auto namesWorkUnit = [](std::string_view name) {
    return name == format::Conso::name || name == format::Check::name ||
           name == format::Duree::name;
  };
  size_t bar = tag.find('|');
  if (bar != std::string_view::npos) {
    label = tag.substr(0, bar);
    workUnit = tag.substr(bar + 1);
    if (!namesWorkUnit(label)) return LineMatch::kUnknownTag;
  } else if (namesWorkUnit(label)) {
    reason = std::string(label) + " record without its work unit (\"" + std::string(label) + "|\")";
    return LineMatch::kMalformed;
  }

  if (label == format::Delai::name) {
    return readRecord<format::Delai>(f, RecordType::kDelai, record, b, reason);
  }
  if (label == format::Resources::name) {
    return readRecord<format::Resources>(f, RecordType::kResources, record, b, reason);
  }
  if (label == format::ActiveProject::name) {
    return readRecord<format::ActiveProject>(f, RecordType::kActiveProject, record, b, reason);
  }
  if (label == format::Upload::name) {
    return readRecord<format::Upload>(f, RecordType::kUpload, record, b, reason);
  }
  if (label == format::Download::name) return readDownload(f, record, b, reason);
  if (label == format::Conso::name) {
    return readSeries<format::Conso>(f, RecordType::kConso, record, b, reason, workUnit);
  }
  if (label == format::Check::name) {
    return readSeries<format::Check>(f, RecordType::kCheck, record, b, reason, workUnit);
  }
  if (label == format::Occupation::name) {
    return readSeries<format::Occupation>(f, RecordType::kOccupation, record, b, reason, workUnit);
  }
  if (label == format::Duree::name) {
    return readRecord<format::Duree>(f, RecordType::kDuree, record, b, reason, workUnit);
  }
  if (label == format::RunAccounted::name) return readRun(f, record, b, reason);
  if (label == format::NewWu::name) {
    return readRecord<format::NewWu>(f, RecordType::kNewWu, record, b, reason);
  }
  if (label == format::DlApp::name) {
    return readRecord<format::DlApp>(f, RecordType::kDlApp, record, b, reason);
  }
  return LineMatch::kUnknownTag;
}

}  // namespace

// On failure value is 0, never a partial result, so the return value has to be checked to tell a
// real zero from a refused text.
RealReading readReal(std::string_view text, double& value) {
  value = 0;
  // Decimal forms only ("%f", "%g"): both databases read them alike.
  bool digitFirst = !text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
  for (size_t i = 0; i < text.size() && digitFirst; ++i) {
    char c = text[i];
    digitFirst = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  }
  if (!digitFirst) return RealReading::kNotANumber;
  // Correctly rounded and independent of the locale, as strtod in "C".
  double parsed = 0;
  const char* end = text.data() + text.size();
  std::from_chars_result read = std::from_chars(text.data(), end, parsed);
  // The whole text has to be consumed: "1.5e" stops at the "e" and "1-2" at the "-". An
  // overflowing "1e999" is consumed to its end, so it passes here and is reported as out of range
  // below.
  if (read.ptr != end) return RealReading::kNotANumber;
  if (read.ec == std::errc::invalid_argument) return RealReading::kNotANumber;
  // What overflows or underflows a double, or falls among the subnormal
  // numbers, is refused: PostgreSQL's double precision refuses the first
  // two, SQLite would keep 0 or infinity, and no measure of Vantrel's lies
  // there. A zero read from a mantissa with a digit other than 0 underflowed.
  bool underflow = false;
  // Runs only for a parsed zero and stops at the exponent: "0.000" and "0e5" are true zeros, while
  // "1e-400" has a 1 in its mantissa and is refused.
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
  for (size_t i = 0; i < text.size() && i < 60; ++i) {
    // Without this cast a byte from 0x80 up could be negative as a plain char, and "%02x" would
    // print it with leading f digits, more than the buffer holds.
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Escaping the quote and the backslash keeps the quoted text unambiguous. The limit of 60
    // counts input bytes, so with four characters per escaped byte the result stays within 243.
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

// Clears the values and reason of the previous line, so a caller may reuse both. It does not set
// record.line or record.segment, and on kUnknownTag record.type still holds its former value, so
// check the result before the type.
LineMatch parseRecordLine(std::string_view line, Record& record, std::string& reason) {
  record.values.clear();
  reason.clear();
  Builder b(record, reason);
  static_assert(format::ActiveTask::shape == format::Shape::kTabbed);
  const std::string_view name = format::ActiveTask::name;
  // substr stops at the end of a short line, and the size test comes before the tab is looked up,
  // so a line that is just the name does not read past its end.
  if (line.substr(0, name.size()) == name && line.size() > name.size() &&
      line[name.size()] == '\t') {
    return parseActiveTask(line.substr(name.size() + 1), record, b, reason);
  }
  Fields f = splitFields(line);
  // An integer first field followed by ";" settles the family: if the tag is then unknown, no
  // other form is tried. A prefixed line does not get here, because its first field holds the time
  // and not a bare integer.
  if (f.size() >= 2 && isInteger(f[0])) return parseStamped(f, record, b, reason);
  LineMatch unstamped = parseUnstamped(f, record, b, reason);
  if (unstamped != LineMatch::kUnknownTag) return unstamped;
  // The Builder is shared with the attempt above and takes a non-empty reason for a failure, so
  // the prefixed form has to start with an empty one.
  reason.clear();
  return parsePrefixed(line, record, b, reason);
}
