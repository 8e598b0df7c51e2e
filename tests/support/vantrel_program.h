// The vantrel program as whole-program tests run it: the Linux build's own
// executable, or the Windows build's vantrel.exe run by Wine. Arguments that
// name a directory are given to vantrel.exe as Windows names it (the Z: drive
// Wine maps to "/", backslashes), as a Windows BOINC client would hand them.
//
//   int pid = startVantrel(testedBuild(),
//                          testModeArguments(testedBuild(), dataDir, port, 2, 3),
//                          slot);
//
// The Windows build exists in a test build configured with
// VANTREL_WINDOWS_EXE (the path of a cross-built vantrel.exe); Wine then runs
// with the prefix of the build tree (VANTREL_WINE_PREFIX), never the user's,
// and quiet. Its process is the child started here (the wine launcher execs
// into it), so SIGKILL on that PID ends vantrel.exe at once, as
// TerminateProcess would.
#ifndef VANTREL_TESTS_SUPPORT_VANTREL_PROGRAM_H
#define VANTREL_TESTS_SUPPORT_VANTREL_PROGRAM_H

#include <string>
#include <vector>

#include "support/child_process.h"

enum class VantrelBuild { kLinux, kWindows };

// The build a test program's whole-program tests run: the Windows build in
// the programs compiled with VANTREL_TEST_WINDOWS_BUILD (tests/wine), the
// Linux build in all others. Inline, so that each program sees its own.
inline VantrelBuild testedBuild() {
#ifdef VANTREL_TEST_WINDOWS_BUILD
  return VantrelBuild::kWindows;
#else
  return VantrelBuild::kLinux;
#endif
}

// "linux" or "windows", for messages and test names.
const char* buildName(VantrelBuild build);

// True when this test build knows a Windows executable.
bool windowsBuildConfigured();

// A path of this machine as the build's program names it: unchanged for the
// Linux build, "Z:\dir\file" for the Windows build.
std::string programPath(VantrelBuild build, const std::string& path);

// The test-mode command line: -t DATA_DIR -p PORT -c CYCLE -n COUNT.
std::vector<std::string> testModeArguments(VantrelBuild build, const std::string& dataDir, int port,
                                           int cycleLength, int cycleCount);

// startChild and runChild for the build's program.
int startVantrel(VantrelBuild build, const std::vector<std::string>& arguments,
                 const std::string& workingDirectory, const std::string& outputFile = "");
ChildResult runVantrel(VantrelBuild build, const std::vector<std::string>& arguments,
                       const std::string& workingDirectory, int timeoutSeconds = 60);

#endif
