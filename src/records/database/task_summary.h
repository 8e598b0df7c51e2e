// One row per task of a result file (its result name within the file): its
// descriptor's names, its life and the final values of its accounting
// records, as the report shows them. A load computes its files' rows in its
// own transaction, so the report of a week reads one row per task instead of
// every record of every task. Each row also holds its file's host id (-1
// for a file without one; since version 5), by which a report narrows.
#ifndef VANTREL_RECORDS_TASK_SUMMARY_H
#define VANTREL_RECORDS_TASK_SUMMARY_H

#include <string>
#include <vector>

#include "records/database/schema.h"

// CREATE TABLE task_summary, its key and its index (taskSummaryIndex).
std::vector<std::string> taskSummaryTable(Dialect dialect);

// CREATE INDEX of the tasks latest first, in the order the report lists
// them (last time, file, result name), which a report reads from the end
// until it has its tasks instead of sorting every task. Since version 5.
std::string taskSummaryIndex();

// INSERT of the summaries of the file whose file_id is $1, or of every file
// when allFiles (bringing a database of version 3 forward).
std::string taskSummaryFill(Dialect dialect, bool allFiles);

#endif
