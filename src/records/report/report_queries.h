// The report's data, prepared by the database from the schema (version 5):
// first statements that compute the narrowing and the tasks' final values
// into temporary tables of the session (nothing of the database itself is
// written), then one SELECT per table of the page. The statements of the
// preparation that name $1 take the five parameters, $1 to $5: host id,
// project, application (name or user-friendly name), from and to (Unix
// seconds); NULL leaves that narrowing out.
#ifndef VANTREL_RECORDS_REPORT_QUERIES_H
#define VANTREL_RECORDS_REPORT_QUERIES_H

#include <string>
#include <vector>

#include "records/database/schema.h"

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
// Every other list the page draws is capped too, and what is cut is counted
// on the page (the "left_out" table): task bars and cycle or restart marks
// per run, hosts, rows of the adapter, GPU, new-work and download tables,
// applications in the histograms and their table.
constexpr int kTimelineTasks = 300;
constexpr int kTimelineMarks = 1000;
constexpr int kListedHosts = 300;
constexpr int kListedRows = 1000;
constexpr int kChartApps = 20;
constexpr int kListedApps = 100;
// What a chart can show: time stamps from 1970 to the end of year 9999 (a
// browser's dates reach further, but its text forms do not), CPU time per
// elapsed time up to this many processors' worth, peak working sets up to
// the histogram's widest bins. Values beyond are left out and counted.
constexpr long long kLatestTime = 253402300799LL;
constexpr int kMaxCpuPerElapsed = 256;
constexpr double kMaxPeakMib = 2000000.0;

// Run in this order before the queries.
std::vector<std::string> reportPreparation(Dialect dialect);
std::vector<ReportQuery> reportQueries(Dialect dialect);

#endif
