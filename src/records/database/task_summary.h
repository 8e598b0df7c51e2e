// One row per task of a result file (its result name within the file): its
// descriptor's names, its life and the final values of its accounting
// records, as the report shows them. A load computes its files' rows in its
// own transaction, so the report of a week reads one row per task instead of
// every record of every task.
#ifndef VANTREL_RECORDS_TASK_SUMMARY_H
#define VANTREL_RECORDS_TASK_SUMMARY_H

#include <string>
#include <vector>

#include "records/database/schema.h"

// CREATE TABLE task_summary and its key.
std::vector<std::string> taskSummaryTable(Dialect dialect);

// INSERT of the summaries of the file whose file_id is $1, or of every file
// when allFiles (bringing a database of version 3 forward).
std::string taskSummaryFill(Dialect dialect, bool allFiles);

#endif
