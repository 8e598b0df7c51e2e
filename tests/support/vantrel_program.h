// The vantrel program as whole-program tests run it: the Linux build's own
// executable, the Windows build's vantrel.exe run by Wine, or the aarch64
// bundle's vantrel, which the kernel hands to qemu-user (binfmt) with the
// QEMU_LD_PREFIX of the test's environment. Arguments that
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

enum class VantrelBuild { kLinux, kWindows, kAarch64 };

// The build a test program's whole-program tests run: the Windows build in
// the programs compiled with VANTREL_TEST_WINDOWS_BUILD (tests/wine), the
// aarch64 build in those compiled with VANTREL_TEST_AARCH64_BUILD
// (tests/aarch64), the Linux build in all others. Inline, so that each
// program sees its own.
inline VantrelBuild testedBuild() {
#if defined(VANTREL_TEST_WINDOWS_BUILD)
  return VantrelBuild::kWindows;
#elif defined(VANTREL_TEST_AARCH64_BUILD)
  return VantrelBuild::kAarch64;
#else
  return VantrelBuild::kLinux;
#endif
}

// "linux", "windows" or "aarch64", for messages and test names.
const char* buildName(VantrelBuild build);

// True when this test build knows a Windows executable.
bool windowsBuildConfigured();

// True when this test build knows an aarch64 executable.
bool aarch64BuildConfigured();

// True when the test build knows the executable of build (the Linux build's
// always).
bool buildConfigured(VantrelBuild build);

// A path of this machine as the build's program names it: "Z:\dir\file" for
// the Windows build, unchanged for the others.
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
