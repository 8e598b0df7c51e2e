// Reading Vantrel's result file back: lines, ";" fields, records by tag.
#ifndef VANTREL_TESTS_E2E_RESULT_RECORDS_H
#define VANTREL_TESTS_E2E_RESULT_RECORDS_H

#include <string>
#include <vector>

std::vector<std::string> resultLines(const std::string& text);
std::vector<std::string> splitFields(const std::string& line);

// The lines whose second ";" field is tag exactly ("upload", "conso|wu"), or
// starts with tag when tag ends with "|" ("conso|").
std::vector<std::string> recordsTagged(const std::string& text, const std::string& tag);

// The cycle numbers of the cycle marker lines ("HH:MM:SS (pid): cycleN"), in
// file order.
std::vector<int> cycleNumbers(const std::string& text);

// Indexes of the lines that are the first header ("... method 3;N").
std::vector<size_t> headerStarts(const std::string& text);

// The human summary of a result file that the demo prints.
std::string summarize(const std::string& text);

#endif
