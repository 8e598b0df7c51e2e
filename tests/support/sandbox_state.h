// The names a sandbox gives its files and results, shared by the writer of its
// client_state.xml (sandbox_state.cc, which needs no client and builds on
// every system) and the writer of its data directory (real_client.cc).
#ifndef VANTREL_TESTS_SUPPORT_SANDBOX_STATE_H
#define VANTREL_TESTS_SUPPORT_SANDBOX_STATE_H

#include <string>
#include <vector>

#include "support/real_client.h"

// The executable's file name in the project directory.
std::string executableFileName(const SandboxApp& app);
// The job's result name: resultName, or name + "_0".
std::string resultNameOf(const SandboxJob& job);
// The app's slotFiles entry (paths of the files copied beside it).
std::vector<std::string> slotFilesOf(const SandboxProject& project, const SandboxApp& app);

#endif
