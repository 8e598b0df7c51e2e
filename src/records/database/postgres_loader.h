// Loading into a PostgreSQL database (the schema is created on first use).
// One transaction per result, serialised per result name by an advisory
// lock, so that loaders running at once (BOINC's --mod N R) neither lose nor
// duplicate rows; a loader that dies leaves its transaction rolled back.
// Rows go in with COPY in text format, every value escaped; every other
// statement takes its values as bound parameters.
#ifndef VANTREL_RECORDS_POSTGRES_LOADER_H
#define VANTREL_RECORDS_POSTGRES_LOADER_H

#include <string>

#include "records/database/load_request.h"

// Both return an ExitCode and have written the reason of a failure to
// stderr, naming the database without its password.
int loadIntoPostgres(const std::string& url, const LoadRequest& request);
// The results next gives, kBatchResultsPerCommit in each transaction; a
// failure rolls back the transaction it happened in.
int loadBatchIntoPostgres(const std::string& url, const NextRequest& next);
// Replaces whatever the result had with its rejection.
int recordRejectionInPostgres(const std::string& url, const Rejection& rejection);
int recordErrorInPostgres(const std::string& url, const ErrorReport& report);
// Creates or brings forward the schema, and nothing else.
int migratePostgres(const std::string& url);

#endif
