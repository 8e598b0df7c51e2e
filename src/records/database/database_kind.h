// The two kinds of records database and what differs between them, chosen
// once from a DATABASE argument: a postgresql:// or postgres:// URL names a
// PostgreSQL database, anything else a SQLite file. Callers take the kind's
// operations instead of testing the argument themselves.
#ifndef VANTREL_RECORDS_DATABASE_KIND_H
#define VANTREL_RECORDS_DATABASE_KIND_H

#include <string>

#include "records/database/load_request.h"
#include "records/database/schema.h"

struct DatabaseKind {
  Dialect dialect;
  bool file;  // a SQLite file path; otherwise a URL, which may carry a password
  // Each returns an ExitCode and has written the reason of a failure to
  // stderr (sqlite_loader.h, postgres_loader.h).
  int (*load)(const std::string& database, const LoadRequest& request);
  int (*loadBatch)(const std::string& database, const NextRequest& next);
  int (*recordRejection)(const std::string& database, const Rejection& rejection);
  int (*recordError)(const std::string& database, const ErrorReport& report);
  int (*migrate)(const std::string& database);
};

const DatabaseKind& databaseKind(const std::string& database);

// How messages and the report name database: a URL without its credentials
// (printableUrl), a path as given.
std::string printableDatabase(const std::string& database);

#endif
