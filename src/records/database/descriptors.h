// The task descriptors of a result file, as the database keeps them: once
// per file, numbered from 1 in the order the file first names them.
#ifndef VANTREL_RECORDS_DESCRIPTORS_H
#define VANTREL_RECORDS_DESCRIPTORS_H

#include <cstdint>
#include <vector>

#include "records/reading/reader.h"

struct FileDescriptors {
  std::vector<int64_t> idOf;  // per record of the file: its descriptor_id, 0 for none
  // Per descriptor_id - 1: the first record that names it (its six texts
  // start at descriptorColumn of its layout).
  std::vector<const Record*> first;
};

FileDescriptors numberDescriptors(const ResultFile& file);

#endif
