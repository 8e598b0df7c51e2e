// The list a batch load reads: one result a line, "RESULT_NAME FILE" (the
// name up to the first space, the file's path the rest of the line).
#ifndef VANTREL_RECORDS_BATCH_LIST_H
#define VANTREL_RECORDS_BATCH_LIST_H

#include <cstdio>
#include <string>
#include <vector>

struct BatchEntry {
  std::string resultName;
  std::string path;
};

// Reads every line of in; empty lines are passed over. False, with error
// naming the line, for a line without a name or a path, or longer than a
// path can be.
bool readBatchList(std::FILE* in, std::vector<BatchEntry>& entries, std::string& error);

#endif
