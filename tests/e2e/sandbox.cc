/*
 * Runs a real BOINC client against a local project server, with Vantrel and worker jobs as its
 * tasks. The constructor starts the server and describes the project; addVantrel and addWorker
 * append jobs to that description, and start() hands it to the client, so jobs must be added
 * before it. Later questions go to the client over GUI RPC, one connection per call, or are
 * answered from its files and from what the server received. A client that does not answer shows
 * as a failure value, so polling can simply go on.
 */
#include "sandbox.h"

#include <gui_rpc_client.h>
#include <str_replace.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

const char* const vantrelAppName = "vantrel";
const char* const workerAppName = "worker";
const char* const halfWorkerAppName = "halfworker";

namespace {

SandboxApp application(const std::string& name, const std::string& friendlyName, double ncpus,
                       const std::string& executable) {
  SandboxApp app;
  app.name = name;
  app.userFriendlyName = friendlyName;
  app.avgNcpus = ncpus;
  app.executable = executable;
  return app;
}

// One GUI RPC connection for a request; the client allows control requests
// because the sandbox's gui_rpc_auth.cfg is empty.
struct Connection {
  // open tells whether init succeeded, and callers check it before any request. The destructor
  // closes the connection on every return path.
  RPC_CLIENT rpc;
  bool open = false;
  explicit Connection(int port) { open = rpc.init("127.0.0.1", port) == 0; }
  ~Connection() { rpc.close(); }
};

}  // namespace

// VANTREL_SANDBOX_BUNDLE_DIR runs another build's bundle (tests/aarch64: the
// aarch64 bundle as a task of the arm64 client under qemu-user).
std::string bundleDir() {
  const char* other = std::getenv("VANTREL_SANDBOX_BUNDLE_DIR");
  // An empty variable counts as unset, and the directory fixed at build time is used.
  return other != nullptr && *other != '\0' ? other : VANTREL_BUNDLE_DIR;
}

std::vector<std::string> bundleLibraries() {
  std::vector<std::string> libraries;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(bundleDir(), error)) {
    // Matches versioned names such as "libx.so.7" but not a plain "libx.so".
    if (entry.path().filename().string().find(".so.") != std::string::npos) {
      libraries.push_back(entry.path().string());
    }
  }
  // Directory order is unspecified; sorting gives the same list on each call.
  std::sort(libraries.begin(), libraries.end());
  return libraries;
}

std::vector<std::string> mappedLibraries(int pid, const std::string& part) {
  // A library appears in maps once per mapped segment; the set keeps its path once.
  std::set<std::string> found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // The path is the part of the line from the first "/"; anonymous mappings have none and are
    // skipped.
    size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    // Only the file name is searched, so a directory whose name contains part does not count as a
    // match.
    if (fs::path(path).filename().string().find(part) != std::string::npos) found.insert(path);
  }
  return std::vector<std::string>(found.begin(), found.end());
}

Sandbox::Sandbox(int hostId) {
  // The server is started first, and its URLs are copied into the project description right after.
  server_.start();
  project_.hostId = hostId;
  project_.schedulerUrl = server_.schedulerUrl();
  project_.uploadUrl = server_.uploadUrl();
  // addVantrel passes this same port to Vantrel with -p, so the task talks to this sandbox's
  // client and not to another one on the machine.
  project_.guiRpcPort = freeLoopbackPort();
  project_.apps.clear();
  project_.apps.push_back(application(vantrelAppName, "Vantrel", 0.01, bundleDir() + "/vantrel"));
  // The application version's platform is the bundle's folder name.
  project_.apps.back().platform = fs::path(bundleDir()).filename().string();
  // The libraries are listed as slot files of the application, next to its executable.
  project_.slotFiles[vantrelAppName] = bundleLibraries();
  // An observer must not take a processor from the tasks it observes, nor be
  // preempted (quit) by the client when their processors are all in use.
  project_.nonCpuIntensiveApps.push_back(vantrelAppName);
  // Both worker applications run the same executable and differ in their names and processor
  // share, 1.0 against 0.5, so the records have two resource values to tell apart.
  project_.apps.push_back(application(workerAppName, "Worker", 1.0, SANDBOX_WORKER_EXE));
  project_.apps.push_back(
      application(halfWorkerAppName, "Worker (half a CPU)", 0.5, SANDBOX_WORKER_EXE));
}

Sandbox::~Sandbox() {
  // The client stops before the server, so it is not left running without its project.
  stop();
  server_.stop();
}

void Sandbox::addVantrel(const std::string& name, int cycleLength, int cycleCount, bool suspended) {
  SandboxJob job = sandboxJob(name, vantrelAppName);
  // The conversion comes before the product, which is therefore computed as a double and cannot
  // overflow an int. Cycles of 5 seconds, 8 of them, give 40 seconds and "-c 5 -n 8".
  job.seconds = static_cast<double>(cycleLength) * cycleCount;
  job.commandLine = "-p " + std::to_string(project_.guiRpcPort) + " -c " +
                    std::to_string(cycleLength) + " -n " + std::to_string(cycleCount);
  job.suspended = suspended;
  project_.jobs.push_back(job);
}

void Sandbox::addWorker(const WorkerSpec& worker) {
  SandboxJob job = sandboxJob(worker.name, worker.app);
  job.seconds = worker.seconds;
  job.outputBytes = worker.outputBytes;
  job.inputBytes = worker.inputBytes;
  // For 1 second, 12000 output bytes, 24 MiB and the gate "release_half" this gives "1 12000 24
  // release_half". The input size is not an argument; it only goes into the job's description.
  job.commandLine = std::to_string(worker.seconds) + " " + std::to_string(worker.outputBytes) +
                    " " + std::to_string(worker.memoryMiB) +
                    (worker.gate.empty() ? "" : " " + worker.gate);
  project_.jobs.push_back(job);
}

bool Sandbox::start() {
  // Each call builds a new client from the current project description.
  client_ = std::make_unique<RealClient>(project_);
  return client_->start();
}

bool Sandbox::restart() {
  if (!client_) return false;
  // Stops and resumes the same client object; going through start() would replace it with a new
  // one.
  client_->stop();
  return client_->resume();
}

void Sandbox::stop() {
  if (client_) client_->stop();
}

// Empty until start() has created the client, as for the two getters below.
std::string Sandbox::dataDir() const { return client_ ? client_->dataDir() : ""; }

std::string Sandbox::projectDir() const { return client_ ? client_->projectDir() : ""; }

std::string Sandbox::eventLog() const { return client_ ? client_->eventLog() : ""; }

std::string Sandbox::liveOutput(const std::string& resultName) const {
  // The output file is named after the result plus "_0": the work unit "vantrel_wu" has the result
  // "vantrel_wu_0" and the file "vantrel_wu_0_0".
  return readFile(projectDir() + "/" + resultName + "_0");
}

std::string Sandbox::uploadedOutput(const std::string& resultName) const {
  return server_.upload(resultName + "_0");
}

bool Sandbox::waitForOutputText(const std::string& resultName, const std::string& text,
                                double timeoutSeconds) {
  // The file is read afresh on each poll, so it may appear or grow during the wait.
  return waitFor([&] { return liveOutput(resultName).find(text) != std::string::npos; },
                 timeoutSeconds);
}

bool Sandbox::waitForReport(const std::string& resultName, double timeoutSeconds) {
  // Upload and report are separate messages to the server, and the exit status and final times
  // come with the report, so both must have arrived.
  return waitFor(
      [&] { return server_.hasUpload(resultName + "_0") && server_.hasReport(resultName); },
      timeoutSeconds);
}

int Sandbox::updateProject() {
  // Returns -1 without a connection, otherwise the code of the RPC, where 0 means success.
  Connection connection(port());
  if (!connection.open) return -1;
  PROJECT project;
  strlcpy(project.master_url, project_.masterUrl.c_str(), sizeof project.master_url);
  return connection.rpc.project_op(project, "update");
}

int Sandbox::resumeResult(const std::string& resultName) {
  Connection connection(port());
  if (!connection.open) return -1;
  RESULT result;
  strlcpy(result.project_url, project_.masterUrl.c_str(), sizeof result.project_url);
  strlcpy(result.name, resultName.c_str(), sizeof result.name);
  return connection.rpc.result_op(result, "resume");
}

bool Sandbox::hostFacts(std::string& processorModel, int& processorCount) {
  Connection connection(port());
  HOST_INFO host;
  // On failure both output arguments keep their earlier values.
  if (!connection.open || connection.rpc.get_host_info(host) != 0) return false;
  processorModel = host.p_model;
  processorCount = host.p_ncpus;
  return true;
}

namespace {

// RESULTS frees the entries it points to only in clear(), never when it goes.
struct OwnedResults {
  RESULTS list;
  ~OwnedResults() { list.clear(); }
};

}  // namespace

bool Sandbox::resultFacts(const std::string& resultName, ResultFacts& facts) {
  Connection connection(port());
  OwnedResults owned;
  RESULTS& results = owned.list;
  // false asks for all results, so a task that is not executing yet, or has ended but is still
  // listed, is found too.
  if (!connection.open || connection.rpc.get_results(results, false) != 0) return false;
  for (RESULT* result : results.results) {
    if (resultName == result->name) {
      // The client's times are doubles; the cast drops the fraction to give whole seconds.
      facts.receivedTime = static_cast<long long>(result->received_time);
      facts.reportDeadline = static_cast<long long>(result->report_deadline);
      return true;
    }
  }
  return false;
}

namespace {

// The client's record of a result (all results, or only active ones).
template <typename Field>
Field resultField(int port, const std::string& resultName, bool activeOnly, Field absent,
                  Field (*field)(const RESULT&)) {
  Connection connection(port);
  OwnedResults owned;
  RESULTS& results = owned.list;
  // No connection, a failed request and an unlisted result all give the same absent value.
  if (!connection.open || connection.rpc.get_results(results, activeOnly) != 0) return absent;
  for (RESULT* result : results.results) {
    // The value is copied out before the OwnedResults destructor frees the list it comes from.
    if (resultName == result->name && (!activeOnly || result->active_task)) return field(*result);
  }
  return absent;
}

}  // namespace

int Sandbox::taskPid(const std::string& resultName) {
  // 0 stands for no process, so callers must check for a pid above 0 before sending a signal.
  return resultField<int>(port(), resultName, true, 0,
                          [](const RESULT& result) { return result.pid; });
}

int Sandbox::taskSlot(const std::string& resultName) {
  // Slot 0 is a real slot, so absence has to be -1.
  return resultField<int>(port(), resultName, true, -1,
                          [](const RESULT& result) { return result.slot; });
}

std::string Sandbox::taskStderr(const std::string& resultName) {
  int slot = taskSlot(resultName);
  return slot < 0 ? "" : readFile(dataDir() + "/slots/" + std::to_string(slot) + "/stderr.txt");
}

double Sandbox::fractionDone(const std::string& resultName) {
  // -1 lies below any real fraction, so a wait for a minimum goes on while the task is not active.
  return resultField<double>(port(), resultName, true, -1.0,
                             [](const RESULT& result) { return result.fraction_done; });
}

double Sandbox::smoothedWorkingSet(const std::string& resultName) {
  return resultField<double>(port(), resultName, true, -1.0,
                             [](const RESULT& result) { return result.working_set_size_smoothed; });
}
