// The report's data, prepared by the database: read-only SELECTs over the
// schema (version 1), one per table of the page. Every query takes the same
// five parameters, $1 to $5: host id, project, application (name or
// user-friendly name), from and to (Unix seconds); NULL leaves that
// narrowing out.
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

std::vector<ReportQuery> reportQueries(Dialect dialect);

#endif
