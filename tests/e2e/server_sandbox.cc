/*
 * Runs a BOINC server project and a real client attached to it, and follows jobs from creation to
 * assimilation. The calls go create(), first jobs, start(), then further jobs, which
 * waitForTasks() pulls in through project updates. Progress is polled from three sides: the
 * client's files, its GUI RPC port and the project's own record of each result. Steps that fail
 * mostly leave their reason in failure_, which diagnostics() puts before the client's event log.
 */
#include "server_sandbox.h"

#include <gui_rpc_client.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/child_process.h"
#include "support/held_observer.h"
#include "support/real_client.h"

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// RESULTS frees the entries it points to only in clear(), never when it goes.
struct OwnedResults {
  RESULTS list;
  ~OwnedResults() { list.clear(); }
};

}  // namespace

// Returns what the sqlite3 program prints, each row ending in a newline and columns split by "|".
// Its error messages arrive in the same text, so a failed query gives that message rather than an
// empty string; only a pipe that cannot be opened gives "".
std::string sqliteQuery(const std::string& database, const std::string& query) {
  std::string command =
      "sqlite3 -readonly " + shellQuoted(database) + " " + shellQuoted(query) + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string text;
  char buffer[4096];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
  ::pclose(pipe);
  return text;
}

ServerSandbox::ServerSandbox(const std::string& layout, const std::string& recordsUrl)
    : project_(layout, recordsUrl), port_(freeLoopbackPort()) {}

ServerSandbox::~ServerSandbox() {
  stopClient();
  project_.stop();
}

bool ServerSandbox::create() {
  if (!boincServerBuilt()) {
    failure_ = "no BOINC server built in " + boincServerTree() + " (run scripts/build-server)";
    return false;
  }
  if (!project_.create()) {
    failure_ = "the project was not made:\n" + project_.log();
    return false;
  }
  return true;
}

bool ServerSandbox::addVantrel(const std::string& name, int cycleLength, int cycleCount) {
  // The client's GUI RPC port becomes part of the job's command line, so port_ has to stay the
  // same for as long as the job lives. A cycle length of 2 and a count of 3 give "-c 2 -n 3" and a
  // duration of 6.
  std::string line = "-p " + std::to_string(port_) + " -c " + std::to_string(cycleLength) + " -n " +
                     std::to_string(cycleCount);
  if (project_.createWork(vantrelAppName, name, line, static_cast<double>(cycleLength) * cycleCount,
                          0)) {
    ++jobs_;
    return true;
  }
  failure_ = "create_work failed for " + name + ":\n" + project_.log();
  return false;
}

bool ServerSandbox::addWorker(const WorkerSpec& worker) {
  // The worker reads its arguments by position, the gate last and left out when empty. The busy_wu
  // of the tests gives "1.000000 10 1 never"; the input size goes to createWork() instead.
  std::string line = std::to_string(worker.seconds) + " " + std::to_string(worker.outputBytes) +
                     " " + std::to_string(worker.memoryMiB) +
                     (worker.gate.empty() ? "" : " " + worker.gate);
  if (project_.createWork(workerAppName, worker.name, line, worker.seconds, worker.inputBytes)) {
    ++jobs_;
    return true;
  }
  failure_ = "create_work failed for " + worker.name + ":\n" + project_.log();
  return false;
}

bool ServerSandbox::start() {
  // The jobs made so far go out in the client's first request once the
  // feeder holds them (the transitioner makes their results first).
  if (!waitFor([&] { return project_.jobsReady() >= jobs_; }, 60)) {
    failure_ = "the feeder did not take the jobs:\n" + project_.log();
    return false;
  }
  writeClientConfig(client_.path());
  pid_ = launchClient(client_.path(), port_);
  if (!waitUntilAnswering(pid_, port_, 30)) {
    failure_ = "the client did not start";
    return false;
  }
  // Attaching goes through the running client, so it has to wait until the client answers on its
  // port.
  if (!project_.attach(port_)) {
    failure_ = "the client did not attach:\n" + project_.log();
    return false;
  }
  return true;
}

void ServerSandbox::stopClient() {
  // The leading :: picks the free function over this method. Resetting pid_ makes a second call,
  // such as the destructor's, do nothing.
  if (pid_ > 0) ::stopClient(pid_, client_.path(), 10);
  pid_ = -1;
}

// Starts on the same data directory and port, so the project is still attached and running jobs
// keep a valid port in their command lines.
bool ServerSandbox::restartClient() {
  stopClient();
  pid_ = launchClient(client_.path(), port_);
  return waitUntilAnswering(pid_, port_, 30);
}

std::string ServerSandbox::projectDir() const {
  return client_.path() + "/projects/" + projectDirName(project_.url());
}

std::string ServerSandbox::eventLog() const { return readFile(client_.file("stdoutdae.txt")); }

std::string ServerSandbox::diagnostics() const {
  return failure_ + "\n== client event log\n" + eventLog();
}

int ServerSandbox::boinccmd(const std::string& arguments) {
  std::string command =
      "boinccmd --host 127.0.0.1:" + std::to_string(port_) + " " + arguments + " >/dev/null 2>&1";
  // The value is the wait status from system(), not a plain exit code: compare it with 0 only.
  return std::system(command.c_str());
}

int ServerSandbox::updateProject() {
  return boinccmd("--project " + shellQuoted(project_.url()) + " update");
}

int ServerSandbox::noMoreWork() {
  return boinccmd("--project " + shellQuoted(project_.url()) + " nomorework");
}

std::string ServerSandbox::liveOutput(const std::string& resultName) const {
  std::error_code error;
  // With an error code passed, a project directory that does not exist yet gives an empty loop
  // instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(projectDir(), error)) {
    if (isOutputFileOf(entry.path().filename().string(), resultName, 0)) {
      return readFile(entry.path().string());
    }
  }
  return "";
}

bool ServerSandbox::waitForOutputText(const std::string& resultName, const std::string& text,
                                      double timeoutSeconds) {
  return waitFor([&] { return liveOutput(resultName).find(text) != std::string::npos; },
                 timeoutSeconds);
}

int ServerSandbox::taskPid(const std::string& resultName) {
  RPC_CLIENT rpc;
  int pid = 0;
  if (rpc.init("127.0.0.1", port_) == 0) {
    OwnedResults owned;
    // True asks for active tasks only. The pid stays 0 when the client does not answer or has no
    // such task, which waitForTasks() takes as not running yet.
    if (rpc.get_results(owned.list, true) == 0) {
      for (RESULT* result : owned.list.results) {
        if (resultName == result->name && result->active_task) pid = result->pid;
      }
    }
  }
  rpc.close();
  return pid;
}

bool ServerSandbox::waitForTasks(const std::vector<std::string>& resultNames,
                                 double timeoutSeconds) {
  auto running = [&] {
    for (const std::string& name : resultNames) {
      if (taskPid(name) <= 0) return false;
    }
    return true;
  };
  // Polls in rounds of 3 seconds and asks for a project update after each one that fails, so that
  // jobs created after start() are fetched without waiting for the client's own schedule. A
  // timeout of 90 allows 30 rounds. All the named tasks must be running in the same poll.
  for (double waited = 0; waited < timeoutSeconds; waited += 3) {
    if (waitFor(running, 3)) return true;
    updateProject();
  }
  failure_ = "the tasks did not all start";
  return false;
}

bool ServerSandbox::waitForClientUpload(const std::string& resultName, double timeoutSeconds) {
  // Matches one exact state in the client's state file, so wait here before updateProject(): a
  // result that has moved on no longer matches.
  return waitFor([&] { return stateFileResultState(client_.path(), resultName) == "5"; },
                 timeoutSeconds);
}

bool ServerSandbox::waitForServerUpload(const std::string& resultName, double timeoutSeconds) {
  bool reported = waitFor(
      [&] {
        ServerResult state = project_.result(resultName);
        if (!state.found || state.outcome != 1) return false;
        std::string path = project_.uploadPath(resultName);
        if (path.empty()) return false;
        // Keeps a copy as soon as the file is seen, because the server may delete it once the work
        // unit is assimilated. uploadedOutput() returns this copy, and "" for a result never
        // waited for here, so call this before waitForAssimilation().
        uploads_[resultName] = readFile(path);
        return true;
      },
      timeoutSeconds);
  if (!reported) failure_ = resultName + " was not reported with its output uploaded";
  return reported;
}

std::string ServerSandbox::uploadedOutput(const std::string& resultName) const {
  auto found = uploads_.find(resultName);
  return found == uploads_.end() ? "" : found->second;
}

bool ServerSandbox::waitForAssimilation(const std::string& resultName, double timeoutSeconds) {
  bool done =
      waitFor([&] { return project_.result(resultName).assimilateState == 2; }, timeoutSeconds);
  if (!done) failure_ = "the work unit of " + resultName + " was not assimilated";
  return done;
}
