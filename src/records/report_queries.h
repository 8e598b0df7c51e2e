// The report's data, prepared by the database from the schema (version 1):
// first statements that compute the narrowing and the tasks' final values
// into temporary tables of the session (nothing of the database itself is
// written), then one SELECT per table of the page. One statement of the
// preparation takes the five parameters, $1 to $5: host id, project,
// application (name or user-friendly name), from and to (Unix seconds); NULL
// leaves that narrowing out.
#ifndef VANTREL_RECORDS_REPORT_QUERIES_H
#define VANTREL_RECORDS_REPORT_QUERIES_H

#include <string>
#include <vector>

#include "records/schema.h"

struct ReportQuery {
  const char* name;  // the table's name in the page's data
  std::string sql;
};

// Most runs drawn as a timeline, tasks listed, and tasks whose series are
// drawn: the page says how many there are in all.
constexpr int kTimelineRuns = 12;
constexpr int kListedTasks = 300;
constexpr int kSeriesTasks = 8;
// A series is thinned to about this many points (its first and last kept).
constexpr int kSeriesPoints = 200;

// Run in this order before the queries; the same for both databases.
std::vector<std::string> reportPreparation();
std::vector<ReportQuery> reportQueries(Dialect dialect);

#endif
