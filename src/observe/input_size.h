// Bytes a newly identified work unit brought into its project directory.
#ifndef VANTREL_OBSERVE_INPUT_SIZE_H
#define VANTREL_OBSERVE_INPUT_SIZE_H

#include <string>

// Sums the sizes of the work unit's input files (its file_ref elements in the
// parsed client_state.xml) that fileMap does not hold yet, and records each of
// them in fileMap, so a file shared by several work units counts only once.
// A work unit absent from the document, or without files, gives 0. Returns
// false after logging when a file cannot be sized; files sized before it stay
// in fileMap.
[[nodiscard]] bool measureInputSize(const std::string& workUnitName, const std::string& projectDir,
                                    double& total);

#endif
