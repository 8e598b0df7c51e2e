// What a load hands to a database: a result's files, already read and found
// well formed, or the error report of a work unit without a result.
#ifndef VANTREL_RECORDS_LOAD_REQUEST_H
#define VANTREL_RECORDS_LOAD_REQUEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "records/reader.h"

struct LoadedFile {
  std::string path;
  ResultFile content;
};

struct LoadRequest {
  std::string resultName;
  std::vector<LoadedFile> files;
};

struct ErrorReport {
  int64_t errorMask = 0;
  std::string wuName;
  int64_t wuId = 0;
  int64_t batchId = 0;
};

#endif
