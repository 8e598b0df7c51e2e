// Loading result files and work-unit errors into a records database: the
// load command, the assimilator program and migrate.
#ifndef VANTREL_RECORDS_LOAD_H
#define VANTREL_RECORDS_LOAD_H

#include <cstdint>
#include <string>
#include <vector>

#include "records/database/batch_list.h"
#include "records/database/load_request.h"

// Reads every file first: a file that cannot be read now (or is missing)
// gives kExitTransient, a malformed one kExitMalformed with its problems on
// stderr, and then nothing of the result is loaded. Otherwise loads the
// result into database (a SQLite path or a postgresql:// URL), replacing
// what an earlier load of it left, and returns an ExitCode.
int loadResult(const std::string& database, const std::string& resultName,
               const std::vector<std::string>& paths);

// Loads many results of one file each, entries in order, a few dozen
// (kBatchResultsPerCommit) in each transaction: one synced commit for
// them all instead of one per result. Each result has its own verdict: one
// that cannot be read now or is malformed is told on stderr and left out,
// and the others are loaded. A failure of the database stops the batch,
// keeping what it committed before; loading the batch again replaces that.
// Returns the database's failure, else kExitTransient if a file could not be
// read now, else kExitMalformed if one was malformed, else kExitOk.
int loadBatch(const std::string& database, const std::vector<BatchEntry>& entries);

// The assimilator's load: like loadResult, but a result with a malformed or
// missing file is recorded as rejected (its first problem, in
// result_rejected, replacing its earlier rows) and gives kExitOk, so that one
// bad result never stops the project's queue. Only what may pass later (a
// file unreadable now, the database unreachable or busy) or needs an
// administrator (the database refuses) is non-zero.
int assimilateResult(const std::string& database, const std::string& resultName, int64_t wuId,
                     const std::vector<std::string>& paths);

// Records rejection, replacing whatever the result had.
int rejectResult(const std::string& database, const Rejection& rejection);

// Records the error of a work unit that has no canonical result.
int recordError(const std::string& database, const ErrorReport& report);

// Creates the schema, or brings an older one to this program's version.
int migrateDatabase(const std::string& database);

#endif
