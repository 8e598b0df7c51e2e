// A table of the report's data as a query returned it, before it becomes
// JSON: the values keep their kind (number, text or NULL) whatever the
// database's own types were.
#ifndef VANTREL_RECORDS_REPORT_TABLE_H
#define VANTREL_RECORDS_REPORT_TABLE_H

#include <string>
#include <vector>

struct ReportCell {
  enum Kind { kNull, kNumber, kText } kind = kNull;
  double number = 0;
  std::string text;
};

struct ReportTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<ReportCell>> rows;
};

// The narrowing of a report, as bound to the queries' $1 to $5; an empty
// text is no narrowing.
struct ReportParameters {
  std::string host;
  std::string project;
  std::string app;
  std::string from;  // Unix seconds
  std::string to;
};

#endif
