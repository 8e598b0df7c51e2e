// One line of a result file read as a record. Names are written unescaped,
// so a record whose fields are all fixed is recognised by its exact field
// count; where one free-text field stands among fixed ones (the processor
// model of p_model, a GPU's name, an adapter's description, a project name
// after its URL), the surplus ";" belong to that text.
#ifndef VANTREL_RECORDS_RECORD_LINE_H
#define VANTREL_RECORDS_RECORD_LINE_H

#include <string>
#include <string_view>

#include "records/reading/record_types.h"

enum class LineMatch {
  kRecord,      // record.type, values and samples are set
  kUnknownTag,  // the line names no record type
  kMalformed,   // a known record type with wrong fields; reason says which
};

enum class RealReading { kNumber, kNotANumber, kOutOfRange };

// The one reading of a real number field, for check and both databases: a
// decimal form ("%f", "%g": digits, sign, point, exponent) whose value is
// zero or a normal finite double. Anything else is malformed everywhere.
RealReading readReal(std::string_view text, double& value);

LineMatch parseRecordLine(std::string_view line, Record& record, std::string& reason);

// A line's text for a message: at most 60 bytes, other bytes than printable
// ASCII shown as \xNN.
std::string quoteForMessage(std::string_view text);

#endif
