// Runs a program as a real child process, for tests of whole-process behaviour.
#ifndef VANTREL_TESTS_SUPPORT_CHILD_PROCESS_H
#define VANTREL_TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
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

// Polls condition about every 20 ms until it holds or timeoutSeconds pass.
bool waitFor(const std::function<bool()>& condition, double timeoutSeconds);

#endif
