// The sandbox on BOINC's own server: a throw-away project of the real server
// (support/boinc_project.h) with the applications Vantrel, from the release
// bundle, and the worker; Debian's client, in a throw-away data directory on
// a free loopback port chosen in advance (Vantrel's command line names it),
// attached through boinccmd. The jobs are made with create_work before or
// after the client starts; the server's scheduler sends them, its upload
// handler receives the outputs, and the daemons of README.md validate and
// assimilate Vantrel's results.
#ifndef VANTREL_TESTS_E2E_SERVER_SANDBOX_H
#define VANTREL_TESTS_E2E_SERVER_SANDBOX_H

#include <map>
#include <string>
#include <vector>

#include "sandbox.h"
#include "support/boinc_project.h"
#include "support/scratch_dir.h"

class ServerSandbox {
 public:
  explicit ServerSandbox(const std::string& layout = "one", const std::string& recordsUrl = "");
  ~ServerSandbox();
  ServerSandbox(const ServerSandbox&) = delete;
  ServerSandbox& operator=(const ServerSandbox&) = delete;

  // Makes the project; false with the reason in failure().
  bool create();
  bool addVantrel(const std::string& name, int cycleLength, int cycleCount);
  bool addWorker(const WorkerSpec& worker);
  // Starts the client, once the feeder holds the jobs made so far, and
  // attaches it to the project.
  bool start();
  void stopClient();
  bool restartClient();

  BoincProject& project() { return project_; }
  int port() const { return port_; }
  std::string dataDir() const { return client_.path(); }
  std::string projectDir() const;  // the client's folder of the project
  std::string eventLog() const;
  const std::string& failure() const { return failure_; }
  std::string diagnostics() const;

  // Control requests to the client (boinccmd): 0 on success.
  int updateProject();
  // No more work asked for: the client then contacts the scheduler only when
  // told to (updateProject) or when a deadline nears.
  int noMoreWork();

  // The live output of a result in the client's project folder.
  std::string liveOutput(const std::string& resultName) const;
  bool waitForOutputText(const std::string& resultName, const std::string& text,
                         double timeoutSeconds);
  int taskPid(const std::string& resultName);
  // Waits until each result runs as a task, asking the scheduler for work
  // every few seconds (a client asks for little at first, and the scheduler
  // sends one non-CPU-intensive job per request).
  bool waitForTasks(const std::vector<std::string>& resultNames, double timeoutSeconds);
  // Waits until the client holds the result's output uploaded (state 4 or
  // beyond, from its GUI RPC).
  bool waitForClientUpload(const std::string& resultName, double timeoutSeconds);
  // Waits until the server has the result reported with its output in
  // upload/, and keeps a copy of that file (file_deleter removes it seconds
  // after assimilation).
  bool waitForServerUpload(const std::string& resultName, double timeoutSeconds);
  std::string uploadedOutput(const std::string& resultName) const;
  // Waits until the result's work unit has been assimilated.
  bool waitForAssimilation(const std::string& resultName, double timeoutSeconds);

 private:
  int boinccmd(const std::string& arguments);

  BoincProject project_;
  ScratchDir client_;
  int port_ = 0;
  int pid_ = -1;
  int jobs_ = 0;  // work units made
  std::string failure_;
  std::map<std::string, std::string> uploads_;
};

// The rows of a query on a SQLite database (sqlite3's list output).
std::string sqliteQuery(const std::string& database, const std::string& query);

#endif
