/*
 * Turns the collection state into the cache's text and applies such text, line by line, back to a
 * state. Both directions run on one table, kSections, which ties a key name to the member it
 * stands for and to its number format. Writing first estimates the length, then appends section
 * after section; reading splits a line into fields, looks the key up in the table and stores
 * through the member pointer found there. Reading clears nothing beforehand: map entries are set
 * one by one and active projects are appended, so applying the same lines twice would list those
 * projects twice.
 */
#include "state/cache_text.h"

#include <algorithm>
#include <cstdio>

#include "state/text_lines.h"

namespace {

// Selects the branch in each switch below; the last two kinds stand for members that are not maps.
enum class Kind { kText, kNumber, kCount, kLastNewWu, kActiveProject };

// One row of the table. For kText, kNumber and kCount just the matching member pointer is set, and
// the special kinds set none, so a pointer may be used only after a switch on kind.
struct Section {
  const char* key;
  Kind kind;
  TextMap CollectionState::*textMap;
  NumberMap CollectionState::*numberMap;
  CountMap CollectionState::*countMap;
  // Must fit the map's value type, as it goes to snprintf unchecked: "%f" for double, "%d" for
  // int. Null where the branch does not use it.
  const char* numberFormat;
};

constexpr Section text(const char* key, TextMap CollectionState::*map) {
  return {key, Kind::kText, map, nullptr, nullptr, nullptr};
}
constexpr Section number(const char* key, NumberMap CollectionState::*map, const char* format) {
  return {key, Kind::kNumber, nullptr, map, nullptr, format};
}
constexpr Section count(const char* key, CountMap CollectionState::*map) {
  return {key, Kind::kCount, nullptr, nullptr, map, "%d"};
}
constexpr Section special(const char* key, Kind kind) {
  return {key, kind, nullptr, nullptr, nullptr, nullptr};
}

// Written in this order; read in any order.
constexpr Section kSections[] = {
    text("Delai", &CollectionState::delaiMap),
    text("Check", &CollectionState::checkMap),
    text("Conso", &CollectionState::consoMap),
    number("File", &CollectionState::fileMap, "%f"),
    text("Upload", &CollectionState::uploadMap),
    text("Download", &CollectionState::downloadMap),
    text("Occupation", &CollectionState::occupationMap),
    text("Result", &CollectionState::resultMap),
    text("Duree", &CollectionState::dureeMap),
    count("Nb_file_result", &CollectionState::nbFileResultMap),
    number("Size_file_result", &CollectionState::sizeFileResultMap, "%f"),
    text("Dir", &CollectionState::dirMap),
    text("Dl_app", &CollectionState::dlAppMap),
    text("Project", &CollectionState::projectMap),
    number("Ecart_releve", &CollectionState::ecartReleveMap, "%f"),
    number("Prochain_releve", &CollectionState::prochainReleveMap, "%f"),
    count("New wu", &CollectionState::newWuMap),
    special("Last_new_wu", Kind::kLastNewWu),
    text("App", &CollectionState::appMap),
    text("Platform", &CollectionState::platformMap),
    special("Active_project", Kind::kActiveProject),
    // "%3f" is the same text as "%f": six decimals are always wider than 3.
    number("Run", &CollectionState::runMap, "%3f"),
};

// Text fields are appended as C text, as "%s" would write them.
void appendField(std::string* out, const std::string& field) { out->append(field.c_str()); }

// Value has to be the type the format expects; the calls here pass double, int and long long.
template <typename Value>
void appendNumber(std::string* out, const char* format, Value value) {
  // Enough for usual numbers, but "%f" writes a double in full: 1e300 takes 301 digits, the point
  // and six decimals, 308 characters, and goes through the larger buffer below.
  char small[64];
  int length = std::snprintf(small, sizeof small, format, value);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof small) {
    out->append(small, static_cast<std::size_t>(length));
    return;
  }
  // snprintf also writes a terminating zero, hence the extra byte; the append leaves it out.
  std::string large(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(&large[0], large.size(), format, value);
  out->append(large.c_str(), static_cast<std::size_t>(length));
}

void appendLineStart(std::string* out, const char* key, const std::string& mapKey) {
  out->append(key);
  out->push_back('\t');
  appendField(out, mapKey);
  out->push_back('\t');
}

// An upper bound of the text's length for the usual values, so that the text
// is built in one allocation: with hundreds of tasks the cache runs to
// megabytes, and growing it by doubling copied it several times every cycle.
// A longer number than guessed only costs one more growth.
std::size_t estimatedLength(const CollectionState& state) {
  // Wide enough for a time with six decimals, such as 1700000000.000000 with its 17 characters.
  constexpr std::size_t kNumberWidth = 24;
  std::size_t length = 64;
  for (const Section& section : kSections) {
    // The 3 stands for two tabs and the line feed; lines with a single tab are overestimated by
    // one.
    const std::size_t keyLength = std::char_traits<char>::length(section.key) + 3;
    switch (section.kind) {
      case Kind::kText:
        for (const auto& entry : state.*section.textMap) {
          length += keyLength + entry.first.size() + entry.second.size();
        }
        break;
      case Kind::kNumber:
        for (const auto& entry : state.*section.numberMap) {
          length += keyLength + entry.first.size() + kNumberWidth;
        }
        break;
      case Kind::kCount:
        for (const auto& entry : state.*section.countMap) {
          length += keyLength + entry.first.size() + kNumberWidth;
        }
        break;
      case Kind::kLastNewWu:
        length += keyLength + kNumberWidth;
        break;
      case Kind::kActiveProject:
        for (const std::string& project : state.activeProjects)
          length += keyLength + project.size();
        break;
    }
  }
  return length;
}

}  // namespace

// Maps are walked in key order, so equal states give identical text. An empty map or list adds no
// line, while Last_new_wu is written even when it is 0.
std::string cacheText(const CollectionState& state) {
  std::string out;
  out.reserve(estimatedLength(state));
  for (const Section& section : kSections) {
    switch (section.kind) {
      case Kind::kText:
        for (const auto& entry : state.*section.textMap) {
          appendLineStart(&out, section.key, entry.first);
          appendField(&out, entry.second);
          out.push_back('\n');
        }
        break;
      case Kind::kNumber:
        for (const auto& entry : state.*section.numberMap) {
          appendLineStart(&out, section.key, entry.first);
          appendNumber(&out, section.numberFormat, entry.second);
          out.push_back('\n');
        }
        break;
      case Kind::kCount:
        for (const auto& entry : state.*section.countMap) {
          appendLineStart(&out, section.key, entry.first);
          appendNumber(&out, section.numberFormat, entry.second);
          out.push_back('\n');
        }
        break;
      case Kind::kLastNewWu:
        out.append(section.key);
        out.push_back('\t');
        appendNumber(&out, "%lld", state.lastNewWu);
        out.push_back('\n');
        break;
      case Kind::kActiveProject:
        for (const std::string& project : state.activeProjects) {
          out.append(section.key);
          out.push_back('\t');
          appendField(&out, project);
          out.push_back('\n');
        }
        break;
    }
  }
  return out;
}

// For example "Delai", tab, "r1", tab, "5;9" and a line feed give key "Delai", second "r1" and
// value "5;9", which sets delaiMap["r1"]. An unknown key runs through the table without a match
// and changes nothing.
void readCacheLine(const std::string& line, CollectionState* state) {
  // Key name and second field are runs of non-tabs; any tabs may separate
  // them. The value is everything after the one tab ending the second field.
  std::size_t keyStart = line.find_first_not_of('\t');
  if (keyStart == std::string::npos) return;
  std::size_t keyEnd = line.find('\t', keyStart);
  if (keyEnd == std::string::npos) return;
  std::size_t secondStart = line.find_first_not_of('\t', keyEnd);
  if (secondStart == std::string::npos) return;
  // Not found for the two-field lines, Last_new_wu and Active_project: second then takes the rest
  // of the line, its line feed included.
  std::size_t secondEnd = line.find('\t', secondStart);

  std::string key = line.substr(keyStart, keyEnd - keyStart);
  std::string second = line.substr(secondStart, secondEnd - secondStart);
  std::string value;
  if (secondEnd != std::string::npos) {
    value = line.substr(secondEnd + 1);
    // find gives npos when there is no line feed, and the minimum then keeps the whole value. Tabs
    // inside the value stay.
    value.resize(std::min(value.size(), value.find('\n')));
  }

  for (const Section& section : kSections) {
    if (key != section.key) continue;
    switch (section.kind) {
      case Kind::kLastNewWu:
        // A line feed still in second does no harm, as the conversion stops at the first character
        // that is not a digit.
        state->lastNewWu = decimalToInteger(second.c_str());
        return;
      case Kind::kActiveProject:
        // Here the line feed would become part of the project's name, so it is cut off.
        second.resize(std::min(second.size(), second.find('\n')));
        if (!second.empty()) state->activeProjects.push_back(second);
        return;
      case Kind::kText:
        // An empty value stores nothing and leaves an entry already present as it was; the number
        // and count branches do the same.
        if (!value.empty()) (state->*section.textMap)[second] = value;
        return;
      case Kind::kNumber:
        if (!value.empty()) (state->*section.numberMap)[second] = decimalToDouble(value.c_str());
        return;
      case Kind::kCount:
        if (!value.empty()) (state->*section.countMap)[second] = decimalToInt(value.c_str());
        return;
    }
  }
}
