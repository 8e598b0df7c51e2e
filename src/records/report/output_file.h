// Writing a whole file so that readers see either the old file or the new
// one, never a part: the content goes to a temporary file in the same
// directory, which is then renamed over the target.
#ifndef VANTREL_RECORDS_OUTPUT_FILE_H
#define VANTREL_RECORDS_OUTPUT_FILE_H

#include <string>

// kExitOk, or kExitTransient after one message on stderr (the temporary
// file is removed).
int writeFileAtomically(const std::string& path, const std::string& content);

#endif
