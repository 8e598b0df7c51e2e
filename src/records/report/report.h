// vantrel-records report: the loaded records as one page of charts.
#ifndef VANTREL_RECORDS_REPORT_H
#define VANTREL_RECORDS_REPORT_H

#include <string>

#include "records/report/report_options.h"

// Reads the database (SQLite path or postgresql:// URL) in one snapshot and
// writes the page to request.output, replacing it whole or not at all.
// Returns an ExitCode: kExitTransient when the database cannot be read now
// or the page cannot be written, kExitDatabase when the database is not one
// of this schema version.
// Before anything is read: output may be written when it does not exist
// or holds an earlier report. Anything else (the database itself, a folder,
// another file) is refused with kExitUsage after a message.
int checkReportOutput(const std::string& database, const std::string& output);

int writeReport(const ReportRequest& request);

#endif
