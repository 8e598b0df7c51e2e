// A record's line as the result file holds it, made from its definition in
// format/record_formats.h and one value per writer part:
//
//   recordText<format::Delai>(stamp, project, format::AppName{app, name}, received, deadline)
//
// A writer part is a field, or a run of fields that the collection keeps
// already joined (format::Collected); kEmpty fields take no value. The
// number of values and the type of each are checked at compile time against
// the definition, so a field added to a definition fails every writer call
// that does not give it.
#ifndef VANTREL_FORMAT_RECORD_TEXT_H
#define VANTREL_FORMAT_RECORD_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "format/record_formats.h"

namespace format {

// Fields the collection keeps joined, ";"-separated, exactly as written.
struct Collected {
  std::string_view text;
};
// An integer field already written as decimal digits (a value wider than an
// int, truncated from a real).
struct Digits {
  std::string_view text;
};
struct AppName {
  std::string_view app;
  std::string_view friendlyName;
};
// An optional last text that is not there: the field and its ";" are left out.
struct Absent {};

// One writer value turned into its text.
struct Piece {
  std::string text;
  bool absent = false;
};

Piece pieceOf(long long value);
Piece pieceOf(int value);
Piece pieceOf(double value);  // "%f"
Piece pieceOf(std::string_view text);
Piece pieceOf(Collected value);
Piece pieceOf(Digits value);
Piece pieceOf(AppName value);
Piece pieceOf(Absent);

// The line of a record, ending with its line feed (a kBare line: its text
// as given).
std::string composeLine(Shape shape, const char* name, bool glued, bool trailing,
                        const Field* fields, size_t fieldCount, const Piece* pieces);

namespace detail {

enum class ValueClass { kIntegral, kFloating, kString, kCollected, kDigits, kApp, kAbsent, kOther };

template <class A>
constexpr ValueClass classOf() {
  using T = std::decay_t<A>;
  if constexpr (std::is_same_v<T, bool>) {
    return ValueClass::kOther;
  } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long>) {
    return ValueClass::kIntegral;
  } else if constexpr (std::is_same_v<T, double>) {
    return ValueClass::kFloating;
  } else if constexpr (std::is_same_v<T, Collected>) {
    return ValueClass::kCollected;
  } else if constexpr (std::is_same_v<T, Digits>) {
    return ValueClass::kDigits;
  } else if constexpr (std::is_same_v<T, AppName>) {
    return ValueClass::kApp;
  } else if constexpr (std::is_same_v<T, Absent>) {
    return ValueClass::kAbsent;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return ValueClass::kString;
  } else {
    return ValueClass::kOther;
  }
}

constexpr bool startsPart(const Field& field) {
  return field.kind != Kind::kEmpty && !field.collectedWithPrevious;
}

template <size_t N>
constexpr size_t partCount(const Field (&fields)[N]) {
  size_t count = 0;
  for (size_t i = 0; i < N; ++i) count += startsPart(fields[i]) ? 1 : 0;
  return count;
}

// Whether a value of class value may stand for the part that begins at
// fields[head].
template <size_t N>
constexpr bool fits(const Field (&fields)[N], size_t part, ValueClass value) {
  size_t head = 0;
  for (size_t seen = 0; head < N; ++head) {
    if (!startsPart(fields[head])) continue;
    if (seen == part) break;
    ++seen;
  }
  if (head >= N) return false;
  if (head + 1 < N && fields[head + 1].collectedWithPrevious)
    return value == ValueClass::kCollected;
  switch (fields[head].kind) {
    case Kind::kStamp:
      return value == ValueClass::kIntegral;
    case Kind::kInteger:
      return value == ValueClass::kIntegral || value == ValueClass::kDigits;
    case Kind::kReal:
    case Kind::kOptionalReal:
      return value == ValueClass::kFloating;
    case Kind::kOptionalText:
      return value == ValueClass::kString || value == ValueClass::kAbsent;
    case Kind::kAppName:
      return value == ValueClass::kApp;
    case Kind::kSeries:
      return value == ValueClass::kCollected;
    case Kind::kEmpty:
      return false;
    default:
      return value == ValueClass::kString;
  }
}

template <class R, class... A, size_t... I>
constexpr bool allFit(std::index_sequence<I...>) {
  return (fits(R::fields, I, classOf<A>()) && ...);
}

template <class R>
constexpr bool gluedOf() {
  if constexpr (R::shape == Shape::kPrefixed) {
    return R::glued;
  } else {
    return false;
  }
}

}  // namespace detail

template <class R, class... A>
std::string recordText(const A&... values) {
  static_assert(sizeof...(A) == detail::partCount(R::fields),
                "one value per writer part of the record's definition");
  static_assert(detail::allFit<R, A...>(std::index_sequence_for<A...>()),
                "a value's type does not fit its field's kind");
  const Piece pieces[] = {pieceOf(values)..., Piece{}};
  return composeLine(R::shape, R::name, detail::gluedOf<R>(), R::trailing, R::fields,
                     sizeof(R::fields) / sizeof(R::fields[0]), pieces);
}

}  // namespace format

#endif
