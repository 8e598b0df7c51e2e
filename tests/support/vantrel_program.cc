/*
 * Turns a build choice and an argument list into a child process. Both startVantrel and runVantrel
 * pass through launch, which picks the program to execute and puts whatever that build needs
 * before the caller's arguments. The paths of the executables are fixed when the tests are
 * compiled, and the configured checks report whether they were given.
 */
#include "support/vantrel_program.h"

#include <gtest/gtest.h>

namespace {

#ifdef VANTREL_WINDOWS_EXE
const char kWindowsExe[] = VANTREL_WINDOWS_EXE;
const char kWineProgram[] = WINE_PROGRAM;
const char kWinePrefix[] = VANTREL_WINE_PREFIX;
#else
const char kWindowsExe[] = "";
const char kWineProgram[] = "wine";
const char kWinePrefix[] = "";
#endif
#ifdef VANTREL_AARCH64_EXE
const char kAarch64Exe[] = VANTREL_AARCH64_EXE;
#else
const char kAarch64Exe[] = "";
#endif

// Wine is started through env(1) with its environment: the launcher script
// and the loader exec in turn, so the PID stays the Windows process's.
std::string launch(VantrelBuild build, const std::vector<std::string>& arguments,
                   std::vector<std::string>* programArguments) {
  if (build == VantrelBuild::kLinux) {
    *programArguments = arguments;
    return VANTREL_EXE;
  }
  if (build == VantrelBuild::kAarch64) {
    if (!aarch64BuildConfigured()) {
      ADD_FAILURE() << "no aarch64 build: configure the tests with -DVANTREL_AARCH64_BUILD_DIR=...";
    }
    *programArguments = arguments;
    return kAarch64Exe;
  }
  // Whatever did not return above is run through Wine, so a new enumerator needs its own branch
  // before this point.
  if (!windowsBuildConfigured()) {
    ADD_FAILURE() << "no Windows build: configure the tests with -DVANTREL_WINDOWS_EXE=...";
  }
  *programArguments = {"WINEPREFIX=" + std::string(kWinePrefix), "WINEDEBUG=-all",
                       "WINEDLLOVERRIDES=mscoree,mshtml=", kWineProgram, kWindowsExe};
  // The order matters to env: it takes the leading NAME=value words as environment and the first
  // other word, Wine, as the command. The executable and then the caller's arguments follow as
  // Wine's own.
  programArguments->insert(programArguments->end(), arguments.begin(), arguments.end());
  return "/usr/bin/env";
}

}  // namespace

const char* buildName(VantrelBuild build) {
  switch (build) {
    case VantrelBuild::kWindows:
      return "windows";
    case VantrelBuild::kAarch64:
      return "aarch64";
    default:
      return "linux";
  }
}

bool windowsBuildConfigured() { return kWindowsExe[0] != '\0'; }

bool aarch64BuildConfigured() { return kAarch64Exe[0] != '\0'; }

// The default covers the Linux build, and would also report a newly added enumerator as configured
// until it gets a case here and in buildName.
bool buildConfigured(VantrelBuild build) {
  switch (build) {
    case VantrelBuild::kWindows:
      return windowsBuildConfigured();
    case VantrelBuild::kAarch64:
      return aarch64BuildConfigured();
    default:
      return true;
  }
}

// Expects an absolute path: "/tmp/a" becomes "Z:\tmp\a", while a relative one would lack the
// backslash after the drive and depend on its current directory.
std::string programPath(VantrelBuild build, const std::string& path) {
  if (build != VantrelBuild::kWindows) return path;
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::vector<std::string> testModeArguments(VantrelBuild build, const std::string& dataDir, int port,
                                           int cycleLength, int cycleCount) {
  // Only the data directory is translated, since the program itself opens it. With port 5000,
  // length 2 and count 3 the rest reads -p 5000 -c 2 -n 3.
  return {"-t", programPath(build, dataDir), "-p", std::to_string(port),
          "-c", std::to_string(cycleLength), "-n", std::to_string(cycleCount)};
}

int startVantrel(VantrelBuild build, const std::vector<std::string>& arguments,
                 const std::string& workingDirectory, const std::string& outputFile) {
  std::vector<std::string> programArguments;
  std::string program = launch(build, arguments, &programArguments);
  // The working directory and output file stay in this machine's notation, because they go to
  // startChild and not to the program's command line.
  return startChild(program, programArguments, workingDirectory, outputFile);
}

ChildResult runVantrel(VantrelBuild build, const std::vector<std::string>& arguments,
                       const std::string& workingDirectory, int timeoutSeconds) {
  std::vector<std::string> programArguments;
  std::string program = launch(build, arguments, &programArguments);
  return runChild(program, programArguments, workingDirectory, timeoutSeconds);
}
