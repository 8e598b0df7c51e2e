/*
 * Turns typed values into text pieces and joins them into one record line. Each pieceOf overload
 * converts one value; composeLine then walks the field definitions and the pieces side by side,
 * sets the stamp or prefix and the work unit aside, joins the rest with semicolons and arranges it
 * all by shape. The pieces must match the fields in number and order before they get here.
 */
#include "format/record_text.h"

#include <cstdio>

namespace format {

Piece pieceOf(long long value) { return Piece{std::to_string(value)}; }

Piece pieceOf(int value) { return Piece{std::to_string(value)}; }

Piece pieceOf(double value) {
  char text[400];  // "%f" of the largest double takes 316 bytes
  std::snprintf(text, sizeof text, "%f", value);
  return Piece{text};
}

Piece pieceOf(std::string_view text) { return Piece{std::string(text)}; }

Piece pieceOf(Collected value) { return Piece{std::string(value.text)}; }

Piece pieceOf(Digits value) { return Piece{std::string(value.text)}; }

Piece pieceOf(AppName value) {
  std::string text(value.app);
  text += '|';
  text += value.friendlyName;
  return Piece{std::move(text)};
}

Piece pieceOf(Absent) {
  Piece piece;
  piece.absent = true;
  return piece;
}

std::string composeLine(Shape shape, const char* name, bool glued, bool trailing,
                        const Field* fields, size_t fieldCount, const Piece* pieces) {
  std::string head;  // the stamp or the log prefix
  std::string unit;
  std::string body;
  // A flag rather than body.empty(), because an empty first field still needs its separator: ""
  // followed by "a" gives ";a".
  bool first = true;
  auto add = [&](const std::string& text) {
    if (!first) body += ';';
    body += text;
    first = false;
  };
  size_t next = 0;
  for (size_t i = 0; i < fieldCount; ++i) {
    const Field& field = fields[i];
    if (field.collectedWithPrevious) continue;
    if (field.kind == Kind::kEmpty) {
      add(std::string());
      continue;
    }
    // Only fields that pass the same test as detail::startsPart take a piece, which keeps next in
    // step with the values. An absent piece is used up too, but adds no semicolon.
    const Piece& piece = pieces[next++];
    if (field.kind == Kind::kStamp || field.kind == Kind::kLogPrefix) {
      head = piece.text;
    } else if (field.kind == Kind::kWorkUnit) {
      unit = piece.text;
    } else if (!piece.absent) {
      add(piece.text);
    }
  }
  if (shape == Shape::kBare) return body;

  std::string line;
  switch (shape) {
    case Shape::kNamed:
      line = std::string(name) + ";" + body;
      break;
    case Shape::kStamped:
      line = head + ";" + name + ";" + body;
      break;
    case Shape::kUnitStamped:
      // Stamp 5, name N, unit u and body a;b give 5;N|u;a;b.
      line = head + ";" + name + "|" + unit + ";" + body;
      break;
    case Shape::kPrefixed:
      line = head + " " + name + (glued ? "" : ";") + body;
      break;
    case Shape::kTabbed:
      line = std::string(name) + "\t" + body;
      break;
    case Shape::kBare:
      break;
  }
  if (trailing) line += ';';
  line += '\n';
  return line;
}

}  // namespace format
