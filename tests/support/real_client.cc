#include "support/real_client.h"

#include <arpa/inet.h>
#include <gui_rpc_client.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <url.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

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

std::string executableFileName(const SandboxApp& app) {
  return app.name + "_" + std::to_string(app.versionNum) + "_" + app.platform;
}

std::string resultNameOf(const SandboxJob& job) {
  return job.resultName.empty() ? job.name + "_0" : job.resultName;
}

std::string commandLineOf(const SandboxJob& job) {
  if (!job.commandLine.empty()) return job.commandLine;
  std::ostringstream text;
  text << job.seconds << " " << job.outputBytes;
  return text.str();
}

const SandboxApp* appOf(const SandboxProject& project, const std::string& name) {
  for (const SandboxApp& app : project.apps) {
    if (app.name == name) return &app;
  }
  return nullptr;
}

std::vector<std::string> slotFilesOf(const SandboxProject& project, const SandboxApp& app) {
  auto found = project.slotFiles.find(app.name);
  return found == project.slotFiles.end() ? std::vector<std::string>() : found->second;
}

std::string executableSource(const SandboxApp& app) {
  return app.executable.empty() ? std::string(SANDBOX_WORKER_EXE) : app.executable;
}

}  // namespace

std::vector<int> processesUnder(const std::string& directory) {
  std::vector<int> found;
  std::error_code error;
  fs::path root = fs::weakly_canonical(directory, error);
  std::string prefix = root.string() + "/";
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    fs::path cwd = fs::read_symlink(entry.path() / "cwd", ignored);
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
  if (::kill(pid, 0) != 0) return true;
  // A zombie waiting for its parent counts as gone.
  std::string stat;
  FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (file == nullptr) return true;
  char buffer[512] = "";
  size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  stat.assign(buffer, length);
  std::string::size_type close = stat.rfind(')');
  bool zombie = close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  if (!zombie) return false;
  // The leader of a process shows as a zombie while its other threads are
  // still being torn down; our own child is gone only once it is reaped
  // (waitpid answers 0 until then), another's once it is a zombie.
  return ::waitpid(pid, nullptr, WNOHANG) != 0;
}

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

void writeBytes(const std::string& path, long count) { writeFile(path, std::string(count, 'i')); }

}  // namespace

SandboxJob sandboxJob(const std::string& name, const std::string& appName) {
  SandboxJob job;
  job.name = name;
  job.appName = appName;
  return job;
}

ClientVersion installedClientVersion() {
  static ClientVersion cached;
  if (cached.major != 0) return cached;
  std::string command = clientBinary() + " --version 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return cached;
  if (std::fscanf(pipe, "%d.%d.%d", &cached.major, &cached.minor, &cached.release) != 3) {
    cached = ClientVersion();
  }
  ::pclose(pipe);
  return cached;
}

std::string projectDirName(const std::string& masterUrl) {
  std::vector<char> in(masterUrl.begin(), masterUrl.end());
  in.push_back('\0');
  std::vector<char> out(masterUrl.size() + 256, '\0');
  escape_project_url(in.data(), out.data());
  return out.data();
}

std::string xmlEscape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

namespace {

// A number as the client writes it ("%f").
std::string fixed6(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

std::string planClassElement(const SandboxApp* app) {
  if (app == nullptr || app->planClass.empty()) return std::string();
  return "    <plan_class>" + xmlEscape(app->planClass) + "</plan_class>\n";
}

// Everything the state file says about one project, from its <project>
// element to its last <result>: the client attaches apps, files, work units
// and results to the project element read last.
void writeProjectState(std::ostringstream& x, const SandboxProject& project,
                       const std::vector<long long>& executableSizes, long long now) {
  x << "<project>\n"
    << "    <master_url>" << xmlEscape(project.masterUrl) << "</master_url>\n"
    << "    <project_name>" << xmlEscape(project.name) << "</project_name>\n"
    << "    <user_name>sandbox</user_name>\n"
    << "    <userid>7</userid>\n"
    << "    <hostid>" << project.hostId << "</hostid>\n"
    << "    <master_url_fetch_pending>0</master_url_fetch_pending>\n"
    << "    <sched_rpc_pending>0</sched_rpc_pending>\n"
    << "    <dont_request_more_work/>\n"
    << (project.nonCpuIntensive ? "    <non_cpu_intensive/>\n" : "") << "    <scheduler_url>"
    << xmlEscape(project.schedulerUrl) << "</scheduler_url>\n"
    << "</project>\n";
  for (const SandboxApp& app : project.apps) {
    x << "<app>\n"
      << "    <name>" << xmlEscape(app.name) << "</name>\n"
      << "    <user_friendly_name>" << xmlEscape(app.userFriendlyName) << "</user_friendly_name>\n";
    const std::vector<std::string>& nci = project.nonCpuIntensiveApps;
    if (std::find(nci.begin(), nci.end(), app.name) != nci.end()) {
      x << "    <non_cpu_intensive>1</non_cpu_intensive>\n";
    }
    x << "</app>\n";
  }
  for (size_t i = 0; i < project.apps.size(); ++i) {
    long long size = i < executableSizes.size() ? executableSizes[i] : 0;
    x << "<file>\n"
      << "    <name>" << xmlEscape(executableFileName(project.apps[i])) << "</name>\n"
      << "    <nbytes>" << size << ".000000</nbytes>\n"
      << "    <max_nbytes>0.000000</max_nbytes>\n"
      << "    <status>1</status>\n"
      << "    <executable/>\n"
      << "</file>\n";
  }
  for (const SandboxApp& app : project.apps) {
    for (const std::string& file : slotFilesOf(project, app)) {
      std::error_code error;
      auto size = fs::file_size(file, error);
      x << "<file>\n"
        << "    <name>" << xmlEscape(fs::path(file).filename().string()) << "</name>\n"
        << "    <nbytes>" << (error ? 0 : static_cast<long long>(size)) << ".000000</nbytes>\n"
        << "    <max_nbytes>0.000000</max_nbytes>\n"
        << "    <status>1</status>\n"
        << "</file>\n";
    }
  }
  for (const SandboxJob& job : project.jobs) {
    std::string result = resultNameOf(job);
    x << "<file>\n"
      << "    <name>" << xmlEscape(job.name) << "_in</name>\n"
      << "    <nbytes>" << job.inputBytes << ".000000</nbytes>\n"
      << "    <max_nbytes>0.000000</max_nbytes>\n"
      << "    <status>1</status>\n"
      << "</file>\n"
      << "<file>\n"
      << "    <name>" << xmlEscape(result) << "_0</name>\n"
      << "    <nbytes>" << (job.resultState == 5 ? job.outputBytes : 0) << ".000000</nbytes>\n"
      << "    <max_nbytes>" << (job.outputBytes + 1000000) << ".000000</max_nbytes>\n"
      << "    <status>" << (job.resultState == 5 ? 1 : 0) << "</status>\n"
      << (job.resultState == 5 ? "    <uploaded/>\n" : "") << "    <upload_url>"
      << xmlEscape(project.uploadUrl) << "</upload_url>\n"
      << "</file>\n";
  }
  for (const SandboxApp& app : project.apps) {
    x << "<app_version>\n"
      << "    <app_name>" << xmlEscape(app.name) << "</app_name>\n"
      << "    <version_num>" << app.versionNum << "</version_num>\n"
      << "    <platform>" << xmlEscape(app.platform) << "</platform>\n"
      << "    <avg_ncpus>" << app.avgNcpus << "</avg_ncpus>\n"
      << planClassElement(&app) << "    <flops>1000000000.000000</flops>\n"
      << "    <file_ref>\n"
      << "        <file_name>" << xmlEscape(executableFileName(app)) << "</file_name>\n"
      << "        <main_program/>\n"
      << "    </file_ref>\n";
    for (const std::string& file : slotFilesOf(project, app)) {
      std::string name = fs::path(file).filename().string();
      x << "    <file_ref>\n"
        << "        <file_name>" << xmlEscape(name) << "</file_name>\n"
        << "        <open_name>" << xmlEscape(name) << "</open_name>\n"
        << "        <copy_file/>\n"
        << "    </file_ref>\n";
    }
    x << "</app_version>\n";
  }
  // The client's flops stay at 1e9 without benchmarks: the estimate is
  // seconds x 1e9 operations.
  for (const SandboxJob& job : project.jobs) {
    const SandboxApp* app = appOf(project, job.appName);
    int versionNum = app != nullptr ? app->versionNum : 100;
    std::string platform = app != nullptr ? app->platform : "x86_64-pc-linux-gnu";
    x << "<workunit>\n"
      << "    <name>" << xmlEscape(job.name) << "</name>\n"
      << "    <app_name>" << xmlEscape(job.appName) << "</app_name>\n"
      << "    <version_num>" << versionNum << "</version_num>\n"
      << "    <rsc_fpops_est>" << static_cast<long long>(job.seconds * 1e9)
      << ".000000</rsc_fpops_est>\n"
      << "    <rsc_fpops_bound>1000000000000000.000000</rsc_fpops_bound>\n"
      << "    <rsc_memory_bound>100000000.000000</rsc_memory_bound>\n"
      << "    <rsc_disk_bound>1000000000.000000</rsc_disk_bound>\n"
      << "    <command_line>" << xmlEscape(commandLineOf(job)) << "</command_line>\n"
      << "    <file_ref>\n"
      << "        <file_name>" << xmlEscape(job.name) << "_in</file_name>\n"
      << "        <open_name>in</open_name>\n"
      << "    </file_ref>\n"
      << "</workunit>\n";
    bool done = job.resultState != 2;
    x << "<result>\n"
      << "    <name>" << xmlEscape(resultNameOf(job)) << "</name>\n"
      << "    <final_cpu_time>" << fixed6(done ? job.seconds * 0.9 : 0.0) << "</final_cpu_time>\n"
      << "    <final_elapsed_time>" << fixed6(done ? job.seconds : 0.0) << "</final_elapsed_time>\n"
      << "    <exit_status>" << (job.resultState == 3 ? 1 : 0) << "</exit_status>\n"
      << "    <state>" << job.resultState << "</state>\n"
      << (done ? "    <ready_to_report/>\n" : "") << "    <platform>" << xmlEscape(platform)
      << "</platform>\n"
      << "    <version_num>" << versionNum << "</version_num>\n"
      << planClassElement(app) << "    <wu_name>" << xmlEscape(job.name) << "</wu_name>\n"
      << "    <report_deadline>" << now + 7 * 86400 << ".000000</report_deadline>\n"
      << "    <received_time>" << now << ".000000</received_time>\n"
      << (job.suspended ? "    <suspended_via_gui/>\n" : "") << "    <file_ref>\n"
      << "        <file_name>" << xmlEscape(resultNameOf(job)) << "_0</file_name>\n"
      << "        <open_name>out</open_name>\n"
      << "    </file_ref>\n"
      << "</result>\n";
  }
}

// Started jobs as tasks the client ran before and preempted; after every
// project, since each names its project and result.
void writeActiveTasks(std::ostringstream& x, const std::vector<SandboxProject>& projects) {
  bool any = false;
  for (const SandboxProject& project : projects) {
    for (const SandboxJob& job : project.jobs) {
      if (!job.started || job.resultState != 2) continue;
      const SandboxApp* app = appOf(project, job.appName);
      if (!any) x << "<active_task_set>\n";
      any = true;
      x << "<active_task>\n"
        << "    <project_master_url>" << xmlEscape(project.masterUrl) << "</project_master_url>\n"
        << "    <result_name>" << xmlEscape(resultNameOf(job)) << "</result_name>\n"
        << "    <active_task_state>0</active_task_state>\n"
        << "    <app_version_num>" << (app != nullptr ? app->versionNum : 100)
        << "</app_version_num>\n"
        << "    <slot>" << job.startedSlot << "</slot>\n"
        << "    <checkpoint_cpu_time>" << fixed6(job.seconds * 0.1) << "</checkpoint_cpu_time>\n"
        << "    <checkpoint_elapsed_time>" << fixed6(job.seconds * 0.12)
        << "</checkpoint_elapsed_time>\n"
        << "    <fraction_done>0.100000</fraction_done>\n"
        << "</active_task>\n";
    }
  }
  if (any) x << "</active_task_set>\n";
}

}  // namespace

std::string sandboxClientState(const std::vector<SandboxProject>& projects,
                               const std::vector<std::vector<long long>>& executableSizes) {
  ClientVersion version = installedClientVersion();
  long long now = static_cast<long long>(::time(nullptr));
  std::ostringstream x;
  x << "<client_state>\n";
  for (size_t i = 0; i < projects.size(); ++i) {
    writeProjectState(x, projects[i],
                      i < executableSizes.size() ? executableSizes[i] : std::vector<long long>(),
                      now);
  }
  writeActiveTasks(x, projects);
  x << "<platform_name>x86_64-pc-linux-gnu</platform_name>\n"
    << "<core_client_major_version>" << version.major << "</core_client_major_version>\n"
    << "<core_client_minor_version>" << version.minor << "</core_client_minor_version>\n"
    << "<core_client_release>" << version.release << "</core_client_release>\n"
    << "</client_state>\n";
  return x.str();
}

std::string sandboxClientState(const SandboxProject& project,
                               const std::vector<long long>& executableSizes) {
  return sandboxClientState(std::vector<SandboxProject>{project}, {executableSizes});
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
    if (job.started) makeDirectories(dataDir + "/slots/" + std::to_string(job.startedSlot));
  }
  return sizes;
}

}  // namespace

void writeSandbox(const std::string& dataDir, const SandboxProject& project) {
  writeSandbox(dataDir, std::vector<SandboxProject>{project});
}

void writeSandbox(const std::string& dataDir, const std::vector<SandboxProject>& projects) {
  makeDirectories(dataDir);
  writeText(dataDir + "/cc_config.xml",
            "<cc_config>\n<options>\n"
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
  std::vector<std::vector<long long>> allSizes;
  for (const SandboxProject& project : projects) {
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

RealClient::~RealClient() { stop(); }

std::string RealClient::projectDir() const {
  return dir_.path() + "/projects/" + projectDirName(project_.masterUrl);
}

std::string RealClient::eventLog() const { return readFile(dir_.file("stdoutdae.txt")); }

bool RealClient::start(double timeoutSeconds) {
  if (pid_ > 0) return true;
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
  if (pid > 0) endProcesses({pid}, graceSeconds);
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
  stopClient(pid, dataDir, 10);
  std::filesystem::remove(dataDir + "/" + pidFile);
  return 0;
}
