/*
 * Gathers a result's files into one LoadRequest and passes it to the PostgreSQL or the SQLite
 * loader, chosen by the form of the database's name. The loader is called once, after the whole
 * list has been read.
 */
#include "records/load.h"

#include <cstdio>

#include "records/check.h"
#include "records/database_url.h"
#include "records/exit_codes.h"
#include "records/postgres_loader.h"
#include "records/sqlite_loader.h"

int loadResult(const std::string& database, const std::string& resultName,
               const std::vector<std::string>& paths) {
  LoadRequest request;
  request.resultName = resultName;
  bool malformed = false;
  for (const std::string& path : paths) {
    LoadedFile file{path, {}};
    std::string error;
    int status = readResultFile(path, file.content, error);
    if (status == kReadUnavailable) {
      std::fprintf(stderr, "%s: cannot be read now: %s\n", path.c_str(), error.c_str());
      return kExitTransient;
    }
    // The loop goes on after a malformed file so that the problems of the others are printed in
    // the same run. If a later file cannot be read now, its kExitTransient is returned instead.
    if (file.content.problemCount > 0) {
      reportProblems(path, file.content);
      malformed = true;
      continue;
    }
    request.files.push_back(std::move(file));
  }
  if (malformed) {
    std::fprintf(stderr, "vantrel-records: result %s not loaded: malformed file\n",
                 resultName.c_str());
    return kExitMalformed;
  }
  return isPostgresUrl(database) ? loadIntoPostgres(database, request)
                                 : loadIntoSqlite(database, request);
}

int recordError(const std::string& database, const ErrorReport& report) {
  return isPostgresUrl(database) ? recordErrorInPostgres(database, report)
                                 : recordErrorInSqlite(database, report);
}
