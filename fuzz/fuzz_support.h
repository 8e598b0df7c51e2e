// What every fuzz target shares: a fresh process state for each input, so an
// input does the same thing whatever ran before it, and a fake clock, so no
// input waits for real time (the request spacing after a failed request).
#ifndef VANTREL_FUZZ_FUZZ_SUPPORT_H
#define VANTREL_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Puts the collection state, the run parameters, the client-state document
// and the transient stage values back as a starting process has them, and the
// fake clock back to its fixed starting time.
void resetForInput();

// The input as a read-only FILE (closed by the caller), as the loaders get
// their files.
std::FILE* inputFile(const std::uint8_t* data, std::size_t size);

// A directory for the whole run, removed at exit.
const std::string& fuzzScratchDir();

// Aborts with a message: a broken property is a finding like a crash.
[[noreturn]] void fuzzFailure(const char* what, const std::string& detail);

#endif
