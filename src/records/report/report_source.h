// Runs the report's queries in one read-only snapshot of a database.
#ifndef VANTREL_RECORDS_REPORT_SOURCE_H
#define VANTREL_RECORDS_REPORT_SOURCE_H

#include <string>
#include <vector>

#include "records/report/report_table.h"

// database: a SQLite path (which must exist: a report never creates one) or
// a postgresql:// URL. Fills tables in the order of reportQueries and
// returns kExitOk, or reports the failure on stderr once and returns
// kExitTransient (unreachable, busy, missing) or kExitDatabase (no schema of
// this version, a refused query).
int readReportTables(const std::string& database, const ReportParameters& parameters,
                     std::vector<ReportTable>& tables);

int readReportFromSqlite(const std::string& path, const ReportParameters& parameters,
                         std::vector<ReportTable>& tables);
int readReportFromPostgres(const std::string& url, const ReportParameters& parameters,
                           std::vector<ReportTable>& tables);

#endif
