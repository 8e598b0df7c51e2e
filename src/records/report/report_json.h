// The report's data as JSON for the page: safe to put inside a <script>
// element (no "<", ">" or "&" appear unescaped).
#ifndef VANTREL_RECORDS_REPORT_JSON_H
#define VANTREL_RECORDS_REPORT_JSON_H

#include <string>
#include <vector>

#include "records/report/report_table.h"

std::string jsonString(const std::string& text);
// A whole number as such, others with 10 significant digits (enough for a
// chart, and the same text whichever database computed the value); not a
// number or infinite as null.
std::string jsonNumber(double value);

// {"NAME": {"columns": [...], "rows": [[...], ...]}, ...}
std::string tablesJson(const std::vector<ReportTable>& tables);

#endif
