// Loading into a SQLite database file (created on first use). One
// transaction per result: its earlier rows are replaced, and a load that dies
// half-way leaves the database as it was. Concurrent loaders wait for each
// other (busy timeout).
#ifndef VANTREL_RECORDS_SQLITE_LOADER_H
#define VANTREL_RECORDS_SQLITE_LOADER_H

#include <string>

#include "records/database/load_request.h"

// Both return an ExitCode and have written the reason of a failure to stderr.
int loadIntoSqlite(const std::string& path, const LoadRequest& request);
// The results next gives, kBatchResultsPerCommit in each transaction; a
// failure rolls back the transaction it happened in.
int loadBatchIntoSqlite(const std::string& path, const NextRequest& next);
// Replaces whatever the result had with its rejection.
int recordRejectionInSqlite(const std::string& path, const Rejection& rejection);
int recordErrorInSqlite(const std::string& path, const ErrorReport& report);
// Creates or brings forward the schema, and nothing else.
int migrateSqlite(const std::string& path);

#endif
