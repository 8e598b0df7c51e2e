// What a load hands to a database: a result's files, already read and found
// well formed, or the error report of a work unit without a result.
#ifndef VANTREL_RECORDS_LOAD_REQUEST_H
#define VANTREL_RECORDS_LOAD_REQUEST_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/reading/reader.h"

struct LoadedFile {
  std::string path;
  ResultFile content;
};

// A work unit's or batch's number that the caller did not give.
constexpr int64_t kUnknownId = -1;

struct LoadRequest {
  std::string resultName;
  int64_t wuId = kUnknownId;
  std::vector<LoadedFile> files;
};

// The results of a batch load, one at a time: fills request with the next
// result to load (its files read and well formed) and returns true, or
// returns false when there is none left. A result that is not whole is
// passed over by the source, which tells why.
using NextRequest = std::function<bool(LoadRequest& request)>;

// Results a batch load commits together: one synced commit for this many,
// and no more of the batch to load again after a failure.
constexpr size_t kBatchResultsPerCommit = 64;

// A result that reached the assimilator without a well-formed file: what
// is kept of it instead of its rows.
struct Rejection {
  std::string resultName;
  int64_t wuId = kUnknownId;
  std::string fileName;
  long line = 0;  // of the first problem; 0 for the file as a whole
  std::string reason;
  size_t problemCount = 0;
};

// BOINC's older servers give the mask and the work unit's number only.
struct ErrorReport {
  int64_t errorMask = 0;
  std::string wuName;  // "" when not given
  int64_t wuId = 0;
  int64_t batchId = kUnknownId;
};

#endif
