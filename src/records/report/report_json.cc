/*
 * Writes the report's tables as JSON text that can stand inside a script element. tablesJson walks
 * tables, columns and rows and leaves each value to jsonString or jsonNumber, which do the
 * escaping and the formatting. Nothing is parsed or checked here, so a row appears with as many
 * cells as it holds.
 */
#include "records/report/report_json.h"

#include <cmath>
#include <cstdio>

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Room for a backslash, u, four hex digits and the closing zero: 7 bytes.
    char escaped[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c == 0xe2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      // U+2028 and U+2029 end a line in older script parsers.
      out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      // Skips two of the three bytes; the loop's own step passes the third.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string jsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[40];
  // Below 2^53 a whole double is exact and is printed in full: 12345678901 stays as it is, where
  // %.10g would give 1.23456789e+10.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.10g", value);
  }
  return text;
}

std::string tablesJson(const std::vector<ReportTable>& tables) {
  std::string out = "{";
  for (size_t t = 0; t < tables.size(); ++t) {
    const ReportTable& table = tables[t];
    if (t > 0) out += ",\n";
    out += jsonString(table.name) + ":{\"columns\":[";
    for (size_t c = 0; c < table.columns.size(); ++c) {
      if (c > 0) out += ',';
      out += jsonString(table.columns[c]);
    }
    out += "],\"rows\":[";
    for (size_t r = 0; r < table.rows.size(); ++r) {
      if (r > 0) out += ",\n";
      out += '[';
      const std::vector<ReportCell>& row = table.rows[r];
      for (size_t c = 0; c < row.size(); ++c) {
        if (c > 0) out += ',';
        const ReportCell& cell = row[c];
        out += cell.kind == ReportCell::kNull     ? "null"
               : cell.kind == ReportCell::kNumber ? jsonNumber(cell.number)
                                                  : jsonString(cell.text);
      }
      out += ']';
    }
    out += "]}";
  }
  return out + "}";
}
