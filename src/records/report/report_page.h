// The report's page: one HTML file holding its styles, the charting library,
// the drawing script and the data, so that it opens from disk with no
// network.
#ifndef VANTREL_RECORDS_REPORT_PAGE_H
#define VANTREL_RECORDS_REPORT_PAGE_H

#include <string>

// metaJson: what the page says about the report (database, narrowing,
// limits); dataJson: the tables (tablesJson).
std::string reportPage(const std::string& metaJson, const std::string& dataJson);

#endif
