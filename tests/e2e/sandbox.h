// The sandbox: Vantrel as a real BOINC task. Debian's client runs, in a
// throw-away data directory on a free loopback port, a local project whose
// applications are Vantrel (installed from the release bundle, its libraries
// copied into the slot) and a worker in two variants (1 CPU and 0.5 CPUs);
// a loopback stub plays the project's upload handler and scheduler. Nothing
// of the machine's own BOINC installation is touched; everything started is
// stopped by PID when the sandbox goes away.
#ifndef VANTREL_TESTS_E2E_SANDBOX_H
#define VANTREL_TESTS_E2E_SANDBOX_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/project_server.h"
#include "support/real_client.h"

// The applications of the sandbox project.
extern const char* const vantrelAppName;     // "vantrel", 0.01 CPUs
extern const char* const workerAppName;      // "worker", 1 CPU
extern const char* const halfWorkerAppName;  // "halfworker", 0.5 CPUs

// A worker job. With a gate the task ends only once a file of that name
// exists in the project directory (and at least seconds have passed).
struct WorkerSpec {
  std::string name;  // work unit; the result is name + "_0"
  std::string app = workerAppName;
  double seconds = 2;
  long outputBytes = 1000;
  long inputBytes = 100;
  long memoryMiB = 16;
  std::string gate;
};

// What the client said about one of its results.
struct ResultFacts {
  long long receivedTime = 0;
  long long reportDeadline = 0;
};

class Sandbox {
 public:
  // hostId 0 gives the project no host id.
  explicit Sandbox(int hostId = 4242);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Jobs, added before start(). A suspended Vantrel task waits until
  // resumeResult() lets the client start it.
  void addVantrel(const std::string& name, int cycleLength, int cycleCount, bool suspended = false);
  void addWorker(const WorkerSpec& worker);

  bool start();
  // Stops the client (and its tasks) and starts it again on the same data.
  bool restart();
  void stop();

  ProjectServer& server() { return server_; }
  const SandboxProject& project() const { return project_; }
  std::string dataDir() const;
  std::string projectDir() const;
  std::string eventLog() const;
  int port() const { return project_.guiRpcPort; }
  int hostId() const { return project_.hostId; }

  // The output file of a result as it lies in the project directory while
  // the task runs ({result}_0), or as the stub received it once uploaded.
  std::string liveOutput(const std::string& resultName) const;
  std::string uploadedOutput(const std::string& resultName) const;
  // Waits until the live output of a result contains text.
  bool waitForOutputText(const std::string& resultName, const std::string& text,
                         double timeoutSeconds);
  // Waits until the output of a result has been uploaded and its report
  // has reached the scheduler.
  bool waitForReport(const std::string& resultName, double timeoutSeconds);

  // Control requests to the client (GUI RPC): 0 on success.
  int updateProject();
  int resumeResult(const std::string& resultName);

  // The client's description of its host and results (GUI RPC).
  bool hostFacts(std::string& processorModel, int& processorCount);
  bool resultFacts(const std::string& resultName, ResultFacts& facts);
  // The pid and slot of the running task of a result; pid 0 when none.
  int taskPid(const std::string& resultName);
  int taskSlot(const std::string& resultName);
  // The stderr.txt of a running task (its log lines), or "".
  std::string taskStderr(const std::string& resultName);
  // The fraction done that a running task last reported, or -1.
  double fractionDone(const std::string& resultName);
  // The smoothed working set the client reports for a running task, or -1.
  double smoothedWorkingSet(const std::string& resultName);

 private:
  ProjectServer server_;
  SandboxProject project_;
  std::unique_ptr<RealClient> client_;
};

// The files of the release bundle: its directory and the libraries in it.
std::string bundleDir();
std::vector<std::string> bundleLibraries();

// The shared objects mapped by a running process whose file name contains
// part, as full paths (from /proc/PID/maps).
std::vector<std::string> mappedLibraries(int pid, const std::string& part);

#endif
