/*
 * Gives records with the same descriptor texts one shared number, using a map from the joined
 * texts to the id. The result points into file.records, so the file must outlive it unchanged.
 */
#include "records/database/descriptors.h"

#include <string>
#include <unordered_map>

FileDescriptors numberDescriptors(const ResultFile& file) {
  FileDescriptors numbered;
  numbered.idOf.assign(file.records.size(), 0);
  std::unordered_map<std::string, int64_t> ids;
  for (size_t r = 0; r < file.records.size(); ++r) {
    const Record& record = file.records[r];
    int at = descriptorColumn(layoutOf(record.type));
    if (at < 0) continue;
    // The reader refuses NUL bytes: it cannot occur inside a text.
    std::string key;
    // The separator keeps "ab", "c" apart from "a", "bc", which would otherwise join to the same
    // key.
    for (int i = 0; i < kDescriptorColumns; ++i) {
      key += record.values[static_cast<size_t>(at + i)].text;
      key += '\0';
    }
    // emplace keeps the id of a known key. first grows only with a new key, so its size plus one
    // is the next id.
    auto [found, added] = ids.emplace(key, static_cast<int64_t>(numbered.first.size()) + 1);
    if (added) numbered.first.push_back(&record);
    numbered.idOf[r] = found->second;
  }
  return numbered;
}
