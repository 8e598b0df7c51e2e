/*
 * Reads result files and hands whole ones to the database kind's operations. readFiles sorts each
 * set of files into a Reading, and the callers turn that into an exit code: loadResult only
 * reports bad files, assimilateResult records a rejection for them, and loadBatch skips them and
 * goes on. In a batch the database side pulls results one at a time through a callback, so the
 * files need not all be in memory together. The remaining functions only pass their arguments to
 * the database kind.
 */
#include "records/database/load.h"

#include <cstdio>

#include "records/database/database_kind.h"
#include "records/reading/check.h"
#include "records/reading/exit_codes.h"

namespace {

// kMissing and kMalformed tell the first file that is not whole.
enum class Reading { kWhole, kUnavailable, kMissing, kMalformed };

// Reads paths into request. A malformed or missing file fills rejection with
// the first one's first problem (after telling every problem on stderr).
Reading readFiles(const std::vector<std::string>& paths, LoadRequest& request,
                  Rejection& rejection) {
  Reading reading = Reading::kWhole;
  for (const std::string& path : paths) {
    LoadedFile file{path, {}};
    std::string error;
    int status = readResultFile(path, file.content, error);
    if (status == kReadUnavailable) {
      std::fprintf(stderr, "%s: cannot be read now: %s\n", path.c_str(), error.c_str());
      // Returns at once, even after a missing or malformed file: a later try may read this one, so
      // no verdict is final yet. request may already hold earlier files and must not be loaded.
      return Reading::kUnavailable;
    }
    if (status == kReadMissing) {
      std::fprintf(stderr, "%s: missing: %s\n", path.c_str(), error.c_str());
      // Later bad files are still reported on stderr, but the first one decides both the rejection
      // and the returned Reading.
      if (reading == Reading::kWhole) {
        rejection = {request.resultName, request.wuId, path, 0, "missing: " + error, 1};
        reading = Reading::kMissing;
      }
      continue;
    }
    if (file.content.problemCount > 0) {
      reportProblems(path, file.content);
      if (reading == Reading::kWhole) {
        // Relies on the reader keeping at least one problem whenever problemCount is above 0.
        const Problem& first = file.content.problems.front();
        rejection = {request.resultName, request.wuId, path,
                     first.line,         first.reason, file.content.problemCount};
        reading = Reading::kMalformed;
      }
      continue;
    }
    request.files.push_back(std::move(file));
  }
  return reading;
}

}  // namespace

int loadResult(const std::string& database, const std::string& resultName,
               const std::vector<std::string>& paths) {
  LoadRequest request;
  request.resultName = resultName;
  Rejection rejection;
  Reading reading = readFiles(paths, request, rejection);
  if (reading == Reading::kWhole) return databaseKind(database).load(database, request);
  // A missing file counts as transient here, whereas assimilateResult records it as a rejection.
  if (reading == Reading::kUnavailable || reading == Reading::kMissing) return kExitTransient;
  std::fprintf(stderr, "vantrel-records: result %s not loaded: malformed file\n",
               resultName.c_str());
  return kExitMalformed;
}

int loadBatch(const std::string& database, const std::vector<BatchEntry>& entries) {
  size_t next = 0;
  size_t loaded = 0;
  size_t unavailable = 0;
  size_t malformed = 0;
  // Captures the counters by reference, so it must not be called after loadBatch returns. next
  // moves past an entry before it is read, so a bad one is not tried twice.
  NextRequest source = [&](LoadRequest& request) {
    while (next < entries.size()) {
      const BatchEntry& entry = entries[next++];
      // The caller may pass the same request each time; without the reset, files of earlier
      // results would be loaded again under this name.
      request = LoadRequest{};
      request.resultName = entry.resultName;
      Rejection rejection;
      Reading reading = readFiles({entry.path}, request, rejection);
      if (reading == Reading::kWhole) {
        ++loaded;
        return true;
      }
      if (reading == Reading::kMalformed) {
        ++malformed;
        std::fprintf(stderr, "vantrel-records: result %s not loaded: malformed file\n",
                     entry.resultName.c_str());
      } else {
        // Missing files are counted here too, so they make the batch transient.
        ++unavailable;
        std::fprintf(stderr, "vantrel-records: result %s not loaded: file not readable now\n",
                     entry.resultName.c_str());
      }
    }
    return false;
  };
  int code = databaseKind(database).loadBatch(database, source);
  if (code != kExitOk) {
    // next counts the entries taken so far, skipped ones included, not the results committed.
    std::fprintf(stderr, "vantrel-records: batch stopped at result %zu of %zu\n", next,
                 entries.size());
    return code;
  }
  if (unavailable > 0 || malformed > 0) {
    std::fprintf(stderr,
                 "vantrel-records: %zu results loaded, %zu not readable now, %zu malformed\n",
                 loaded, unavailable, malformed);
  }
  // Transient outranks malformed: with one file unreadable and two malformed, the caller is told
  // to try again.
  if (unavailable > 0) return kExitTransient;
  return malformed > 0 ? kExitMalformed : kExitOk;
}

int assimilateResult(const std::string& database, const std::string& resultName, int64_t wuId,
                     const std::vector<std::string>& paths) {
  LoadRequest request;
  request.resultName = resultName;
  // Must be set before readFiles, which copies the name and wuId into rejection.
  request.wuId = wuId;
  Rejection rejection;
  Reading reading = readFiles(paths, request, rejection);
  if (reading == Reading::kUnavailable) return kExitTransient;
  if (reading == Reading::kWhole) return databaseKind(database).load(database, request);
  std::fprintf(stderr, "vantrel-assimilator: result %s rejected: %s:%ld: %s\n", resultName.c_str(),
               rejection.fileName.c_str(), rejection.line, rejection.reason.c_str());
  // Returns the outcome of recording, so a rejected result gives kExitOk once its rejection is
  // stored.
  return rejectResult(database, rejection);
}

int rejectResult(const std::string& database, const Rejection& rejection) {
  return databaseKind(database).recordRejection(database, rejection);
}

int recordError(const std::string& database, const ErrorReport& report) {
  return databaseKind(database).recordError(database, report);
}

int migrateDatabase(const std::string& database) {
  return databaseKind(database).migrate(database);
}
