// The command line of vantrel-records report:
//   report DATABASE OUT.html [--host ID] [--project NAME] [--app NAME]
//                            [--from TIME] [--to TIME]
// TIME: Unix seconds, or a UTC date YYYY-MM-DD, or YYYY-MM-DDTHH:MM[:SS][Z].
// A date alone as --to means the end of that day.
#ifndef VANTREL_RECORDS_REPORT_OPTIONS_H
#define VANTREL_RECORDS_REPORT_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "records/report/report_table.h"

struct ReportRequest {
  std::string database;
  std::string output;
  ReportParameters parameters;  // canonical texts: host id, Unix seconds
};

// args: what follows "report". False with the reason in error.
bool parseReportArguments(const std::vector<std::string>& args, ReportRequest& request,
                          std::string& error);

// TIME as above; endOfDay for --to. False when text is no such time.
bool parseReportTime(const std::string& text, bool endOfDay, int64_t& seconds);

#endif
