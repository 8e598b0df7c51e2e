/*
 * Starts programs with fork and execv and collects their status by polling without blocking, which
 * is how a timeout can be kept. The pid a start returns goes to waitChild or waitChildUsage; a
 * wait that sees the end also reaps the child, so its status can be had once.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "support/scratch_dir.h"

namespace {

// Exit codes stay as they are and signals turn negative: exit(3) gives 3, a SIGKILL gives -9.
int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

int spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingDirectory, const std::string& outputFile) {
  pid_t pid = ::fork();
  // Only the child, where fork gives 0, goes on below. It leaves through _exit so that the test
  // process's exit handlers and buffered output do not run twice.
  if (pid != 0) return pid;
  if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
  // Opened after the chdir, so a relative outputFile lies in workingDirectory.
  int out = outputFile.empty() ? ::open("/dev/null", O_WRONLY)
                               : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

// The condition is tested before the deadline, so it runs at least once even with a timeout of 0.
bool waitFor(const std::function<bool()>& condition, double timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int waitChild(int pid, int timeoutSeconds) {
  int status = 0;
  // Outside the range of exit codes and negated signals. It stays when time runs out, and also
  // when waitpid fails, which ends the polling early.
  int result = -1000;
  waitFor(
      [&] {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
          result = decodeStatus(status);
          return true;
        }
        return done < 0;
      },
      timeoutSeconds);
  return result;
}

int startChild(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, const std::string& outputFile) {
  return spawn(program, arguments, workingDirectory, outputFile);
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory, int timeoutSeconds) {
  ChildResult result;
  std::string errFile = workingDirectory + "/.child_stderr";
  int pid = spawn(program, arguments, workingDirectory, errFile);
  result.exitStatus = waitChild(pid, timeoutSeconds);
  // SIGKILL cannot be caught, so the blocking waitpid returns soon and no zombie stays behind.
  if (result.exitStatus == -1000) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ADD_FAILURE() << program << " did not end within " << timeoutSeconds << " s";
  }
  result.standardError = readFile(errFile);
  ::unlink(errFile.c_str());
  return result;
}

int startChild(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers into the strings of all, which must not change size from here on.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Removed first, then set: a name in both lists ends up set.
  for (const std::string& name : options.removedVariables) ::unsetenv(name.c_str());
  for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
  if (!options.errorFile.empty()) {
    // Opened before the chdir, unlike in spawn: a relative errorFile is resolved against the
    // test's own directory.
    int fd = ::open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 2);
      if (options.withOutput) ::dup2(fd, 1);
    }
  }
  if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
    ::_exit(126);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

int waitChildUsage(int pid, double timeoutSeconds, long* maxRssKib) {
  int status = 0;
  pid_t reaped = 0;
  struct rusage usage {};
  bool done = waitFor(
      [&] {
        reaped = ::wait4(pid, &status, WNOHANG, &usage);
        // A negative result ends the wait as well and becomes -1001 below.
        return reaped != 0;
      },
      timeoutSeconds);
  if (maxRssKib != nullptr) *maxRssKib = usage.ru_maxrss;
  if (!done) return -1000;
  return reaped == pid ? decodeStatus(status) : -1001;
}
