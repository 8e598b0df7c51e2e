// Runs a program as a real child process, for tests of whole-process
// behaviour. Knows nothing of the programs it runs (the records tests use it
// too).
#ifndef VANTREL_TESTS_SUPPORT_CHILD_PROCESS_H
#define VANTREL_TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ChildResult {
  int exitStatus = -1;  // exit code, or -signal when killed by a signal
  std::string standardError;
};

// Runs program with arguments in workingDirectory, waits at most
// timeoutSeconds (then kills it and fails the test), and captures stderr.
ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory, int timeoutSeconds = 60);

// Starts program in the background; returns its pid (output to the given
// file, or discarded when empty).
int startChild(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, const std::string& outputFile = "");

// Waits for a started child up to timeoutSeconds; returns the status as in
// ChildResult, or -1000 on timeout (the child is left running).
int waitChild(int pid, int timeoutSeconds);

// How startChild below starts a program, beyond its arguments.
struct ChildOptions {
  std::string workingDirectory;  // "" for the test's own
  // Standard error goes to errorFile ("" keeps the test's own); standard
  // output too when withOutput, else it stays the test's own.
  std::string errorFile;
  bool withOutput = false;
  std::map<std::string, std::string> environment;  // set on top of the test's
  std::vector<std::string> removedVariables;       // taken out of the test's
};
int startChild(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options);

// waitChild for a child of the startChild above, timeoutSeconds in any
// fraction: also gives its peak resident memory (KiB, when maxRssKib is
// given), and -1001 when pid is no child of this process (any more).
int waitChildUsage(int pid, double timeoutSeconds, long* maxRssKib = nullptr);

// Polls condition about every 20 ms until it holds or timeoutSeconds pass.
bool waitFor(const std::function<bool()>& condition, double timeoutSeconds);

#endif
