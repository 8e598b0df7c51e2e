/*
 * Writes a complete data directory for a real `boinc` client, launches the installed binary on it,
 * and later ends the client together with the tasks it left behind. RealClient and the detached
 * start/stop pair run the same steps: launchClient, then waitUntilAnswering, with stopClient
 * cleaning up after a failed start. The data directory must be written before the launch, and
 * within it the executables are copied before client_state.xml, which records their sizes. The
 * directory path also ties the steps together afterwards, since tasks are found again through
 * /proc by their working directory and not by asking the client.
 */
#include "support/real_client.h"

#include <arpa/inet.h>
#include <gui_rpc_client.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "support/child_process.h"
#include "support/sandbox_state.h"

namespace fs = std::filesystem;

namespace {

// The first executable match in PATH order wins. With PATH unset only /usr/bin is searched, and
// when nothing matches the fixed path is returned unchecked, so a missing client shows up at
// launch rather than here.
std::string clientBinary() {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "/usr/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    std::string candidate = directory + "/boinc";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "/usr/bin/boinc";
}

std::string executableSource(const SandboxApp& app) {
  return app.executable.empty() ? std::string(SANDBOX_WORKER_EXE) : app.executable;
}

}  // namespace

std::vector<int> processesUnder(const std::string& directory) {
  std::vector<int> found;
  std::error_code error;
  // The cwd links in /proc show resolved paths, so a directory reached through a symbolic link has
  // to be resolved before the two can be compared.
  fs::path root = fs::weakly_canonical(directory, error);
  // Both sides of the comparison end in a slash: /d/slots matches itself and /d/slots/0, but not
  // /d/slots2.
  std::string prefix = root.string() + "/";
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    fs::path cwd = fs::read_symlink(entry.path() / "cwd", ignored);
    // The link is unreadable for processes of other users and for those that ended since the
    // listing; they are skipped.
    if (ignored) continue;
    if ((cwd.string() + "/").compare(0, prefix.size(), prefix) == 0)
      found.push_back(std::stoi(name));
  }
  return found;
}

namespace {

// Reaps pid when it is a child of this process.
bool processEnded(int pid) {
  ::waitpid(pid, nullptr, WNOHANG);
  // Signal 0 delivers nothing and only asks whether the PID can be signalled; a failure counts as
  // ended.
  if (::kill(pid, 0) != 0) return true;
  // A zombie waiting for its parent counts as gone.
  std::string stat;
  FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (file == nullptr) return true;
  char buffer[512] = "";
  size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  stat.assign(buffer, length);
  // The line reads "PID (name) STATE ...", and the name may itself hold spaces and parentheses. In
  // "42 (a) b) Z" the last parenthesis is at index 8, so the state letter is at 10.
  std::string::size_type close = stat.rfind(')');
  bool zombie = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  if (!zombie) return false;
  // The leader of a process shows as a zombie while its other threads are
  // still being torn down; our own child is gone only once it is reaped
  // (waitpid answers 0 until then), another's once it is a zombie.
  return ::waitpid(pid, nullptr, WNOHANG) != 0;
}

// Signals the whole list at once, so the processes share one grace period instead of taking one
// each. Whatever remains is killed and given up to 5 more seconds; the outcome of that last wait
// is not reported.
void endProcesses(const std::vector<int>& pids, double graceSeconds) {
  if (pids.empty()) return;
  for (int pid : pids) ::kill(pid, SIGTERM);
  auto allGone = [&] {
    for (int pid : pids) {
      if (!processEnded(pid)) return false;
    }
    return true;
  };
  if (waitFor(allGone, graceSeconds)) return;
  for (int pid : pids) ::kill(pid, SIGKILL);
  waitFor(allGone, 5);
}

// A listening port is not enough: the client must complete a version exchange with a nonzero major
// number. Each poll opens and closes its own connection.
bool answersRpc(int port) {
  RPC_CLIENT rpc;
  if (rpc.init("127.0.0.1", port) != 0) {
    rpc.close();
    return false;
  }
  VERSION_INFO version;
  int status = rpc.exchange_versions("vantrel-tests", version);
  rpc.close();
  return status == 0 && version.major > 0;
}

void writeText(const std::string& path, const std::string& text) { writeFile(path, text); }

// Writes exactly count bytes, so an input file has the size that the state file declares as its
// nbytes.
void writeBytes(const std::string& path, long count) { writeFile(path, std::string(count, 'i')); }

}  // namespace

ClientVersion installedClientVersion() {
  static ClientVersion cached;
  // Major 0 means "not known yet", so a failed query is repeated on the next call while a
  // successful one runs the binary only once.
  if (cached.major != 0) return cached;
  std::string command = clientBinary() + " --version 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return cached;
  // All three numbers are needed. Output such as "8.1" fills two fields before failing, hence the
  // reset to zeros.
  if (std::fscanf(pipe, "%d.%d.%d", &cached.major, &cached.minor, &cached.release) != 3) {
    cached = ClientVersion();
  }
  ::pclose(pipe);
  return cached;
}

namespace {

// The account file, the project directory with the executables, the slot
// files and the inputs of one project; returns the executables' sizes.
std::vector<long long> writeProjectFiles(const std::string& dataDir,
                                         const SandboxProject& project) {
  std::string dirName = projectDirName(project.masterUrl);
  writeText(dataDir + "/account_" + dirName + ".xml",
            "<account>\n"
            "    <master_url>" +
                xmlEscape(project.masterUrl) +
                "</master_url>\n"
                "    <authenticator>sandbox</authenticator>\n"
                "    <project_name>" +
                xmlEscape(project.name) +
                "</project_name>\n"
                "</account>\n");

  std::string projectDir = dataDir + "/projects/" + dirName;
  makeDirectories(projectDir);
  std::vector<long long> sizes;
  for (const SandboxApp& app : project.apps) {
    fs::path target = projectDir + "/" + executableFileName(app);
    std::error_code error;
    fs::copy_file(executableSource(app), target, fs::copy_options::overwrite_existing, error);
    fs::permissions(target,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    // A failure adds 0 instead of no entry, because sizes are matched to apps by position.
    sizes.push_back(error ? 0 : static_cast<long long>(fs::file_size(target, error)));
  }
  for (const SandboxApp& app : project.apps) {
    for (const std::string& file : slotFilesOf(project, app)) {
      std::error_code error;
      fs::copy_file(file, projectDir + "/" + fs::path(file).filename().string(),
                    fs::copy_options::overwrite_existing, error);
    }
  }
  for (const SandboxJob& job : project.jobs) {
    writeBytes(projectDir + "/" + job.name + "_in", job.inputBytes);
    // An uploaded output stays until the result is reported.
    if (job.resultState == 5) writeBytes(projectDir + "/" + resultNameOf(job) + "_0", 0);
    // Created empty, under the same slot number that the state file gives the result's active
    // task.
    if (job.started) makeDirectories(dataDir + "/slots/" + std::to_string(job.startedSlot));
  }
  return sizes;
}

}  // namespace

void writeSandbox(const std::string& dataDir, const SandboxProject& project) {
  writeSandbox(dataDir, std::vector<SandboxProject>{project});
}

void writeClientConfig(const std::string& dataDir) {
  makeDirectories(dataDir);
  // VANTREL_TEST_CLIENT_ALT_PLATFORM: a platform the client is to run besides
  // its own (tests/aarch64: the arm64 client runs the sandbox's x86_64
  // workers, which this machine's kernel runs natively).
  const char* altPlatform = std::getenv("VANTREL_TEST_CLIENT_ALT_PLATFORM");
  std::string extraOptions;
  if (altPlatform != nullptr && *altPlatform != '\0')
    extraOptions = "    <alt_platform>" + std::string(altPlatform) + "</alt_platform>\n";
  writeText(dataDir + "/cc_config.xml",
            "<cc_config>\n<options>\n" + extraOptions +
                "    <allow_multiple_clients>1</allow_multiple_clients>\n"
                "    <no_gpus>1</no_gpus>\n"
                "    <skip_cpu_benchmarks>1</skip_cpu_benchmarks>\n"
                "    <dont_contact_ref_site>1</dont_contact_ref_site>\n"
                "    <no_info_fetch>1</no_info_fetch>\n"
                "    <no_priority_change>1</no_priority_change>\n"
                "</options>\n</cc_config>\n");
  // Empty: control requests need no password.
  writeText(dataDir + "/gui_rpc_auth.cfg", "");
  // The default CPU limits suspend every task while anything else (a
  // compiler, the test runner) keeps the processors busy.
  writeText(dataDir + "/global_prefs_override.xml",
            "<global_preferences>\n"
            "    <suspend_cpu_usage>0</suspend_cpu_usage>\n"
            "    <cpu_usage_limit>100</cpu_usage_limit>\n"
            "</global_preferences>\n");
}

void writeSandbox(const std::string& dataDir, const std::vector<SandboxProject>& projects) {
  writeClientConfig(dataDir);
  std::vector<std::vector<long long>> allSizes;
  for (const SandboxProject& project : projects) {
    // allSizes[i][j] belongs to app j of project i, the indexing sandboxClientState expects.
    allSizes.push_back(writeProjectFiles(dataDir, project));
  }
  writeText(dataDir + "/client_state.xml", sandboxClientState(projects, allSizes));
}

int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port at bind; getsockname then reads which one. If either
  // call fails, the function returns 0.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

RealClient::RealClient(const SandboxProject& project) : project_(project) {}

// The body runs before dir_ is destroyed, so the processes are ended before their data directory
// goes.
RealClient::~RealClient() { stop(); }

std::string RealClient::projectDir() const {
  return dir_.path() + "/projects/" + projectDirName(project_.masterUrl);
}

std::string RealClient::eventLog() const { return readFile(dir_.file("stdoutdae.txt")); }

bool RealClient::start(double timeoutSeconds) {
  // A positive pid_ means launched and not stopped since, not that the client is still alive.
  // Calling start() again changes nothing until stop() resets it.
  if (pid_ > 0) return true;
  // A start after stop() writes the state file anew, so the jobs begin again as project_ describes
  // them; resume() is the way to continue them.
  writeSandbox(dir_.path(), project_);
  port_ = project_.guiRpcPort != 0 ? project_.guiRpcPort : freeLoopbackPort();
  pid_ = launchClient(dir_.path(), port_);
  if (!waitUntilAnswering(pid_, port_, timeoutSeconds)) {
    stop();
    return false;
  }
  return true;
}

bool RealClient::resume(double timeoutSeconds) {
  if (pid_ > 0) return true;
  // Keeps the port of the earlier run; one is chosen here only if start() never ran.
  if (port_ == 0) port_ = project_.guiRpcPort != 0 ? project_.guiRpcPort : freeLoopbackPort();
  pid_ = launchClient(dir_.path(), port_);
  if (!waitUntilAnswering(pid_, port_, timeoutSeconds)) {
    stop();
    return false;
  }
  return true;
}

void RealClient::stop(double graceSeconds) {
  stopClient(pid_, dir_.path(), graceSeconds);
  pid_ = -1;
}

int launchClient(const std::string& dataDir, int port) {
  // The retry limits of 5 to 30 seconds let failed uploads and scheduler requests repeat within a
  // test's time. With --redirectio the client logs to stdoutdae.txt, the file eventLog() reads.
  return startChild(
      clientBinary(),
      {"--dir", dataDir, "--gui_rpc_port", std::to_string(port), "--allow_multiple_clients",
       "--skip_cpu_benchmarks", "--no_gpus", "--no_info_fetch", "--redirectio",
       "--pers_retry_delay_min", "5", "--pers_retry_delay_max", "30", "--sched_retry_delay_min",
       "5", "--sched_retry_delay_max", "30"},
      dataDir, dataDir + "/client_output.txt");
}

bool waitUntilAnswering(int pid, int port, double timeoutSeconds) {
  bool exited = false;
  bool ready = waitFor(
      [&] {
        // An exit also ends the wait, so a client that dies after 1 s of a 30 s timeout is noticed
        // at once; the exited flag then turns that into false.
        if (processEnded(pid)) {
          exited = true;
          return true;
        }
        return answersRpc(port);
      },
      timeoutSeconds);
  return ready && !exited;
}

void stopClient(int pid, const std::string& dataDir, double graceSeconds) {
  // The client goes first so that it cannot start further tasks while they are being ended. The
  // check matters: kill() with 0 or -1 would signal the caller's process group or every process it
  // may signal.
  if (pid > 0) endProcesses({pid}, graceSeconds);
  // Looked up only now, after the client's end. Each round has its own grace period plus 5 s, so
  // graceSeconds 10 can take about 30 s in the worst case.
  endProcesses(processesUnder(dataDir + "/slots"), graceSeconds);
}

int startDetachedClient(const std::string& dataDir, const std::string& pidFile,
                        double timeoutSeconds) {
  int port = freeLoopbackPort();
  int pid = launchClient(dataDir, port);
  if (!waitUntilAnswering(pid, port, timeoutSeconds)) {
    stopClient(pid, dataDir, 10);
    std::fprintf(stderr, "the client did not answer; see %s/stdoutdae.txt\n", dataDir.c_str());
    return 1;
  }
  // Written only once the client answers, as "PORT PID", the order stopDetachedClient scans.
  writeFile(dataDir + "/" + pidFile, std::to_string(port) + " " + std::to_string(pid) + "\n");
  std::printf("%d %d\n", port, pid);
  return 0;
}

int stopDetachedClient(const std::string& dataDir, const std::string& pidFile) {
  int port = 0;
  int pid = 0;
  if (std::sscanf(readFile(dataDir + "/" + pidFile).c_str(), "%d %d", &port, &pid) != 2) {
    std::fprintf(stderr, "no client started in %s\n", dataDir.c_str());
    return 1;
  }
  // When another process started the client, waitpid cannot reap it here; processEnded then relies
  // on the signal test and the zombie state.
  stopClient(pid, dataDir, 10);
  std::filesystem::remove(dataDir + "/" + pidFile);
  return 0;
}
