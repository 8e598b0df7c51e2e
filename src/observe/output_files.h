// Between cycles: the output files of known results, followed until they are
// gone (uploaded), which tells that a result has finished.
#ifndef VANTREL_OBSERVE_OUTPUT_FILES_H
#define VANTREL_OBSERVE_OUTPUT_FILES_H

#include <string>

// One sweep over resultMap: follows the sizes of each result's output files
// ("<result>_<i>" in its project directory) into pendingUploadMap, and hands a
// result whose output files are all gone to complete (the finished-work
// accounting), forgetting its files when complete returns 0.
void sweepOutputFiles(int (*complete)(std::string resultName));

#endif
