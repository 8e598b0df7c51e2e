// A private, real BOINC client for tests: Debian's `boinc` binary in a
// throw-away data directory under the build tree, on a free loopback port,
// running a local project that exists only in the state file written here
// (no server, no internet, no signatures).
//
//   SandboxProject project;                        // one app running the sandbox worker
//   project.jobs.push_back(sandboxJob("wu_a"));    // a 60 s task; result "wu_a_0"
//   RealClient client(project);
//   ASSERT_TRUE(client.start()) << client.eventLog();
//   runParams.guiRpcPort = client.port();
//   runParams.clientDataDir = client.dataDir();
//   ...                                            // stop() or the destructor ends it all
//
// The jobs start at once unless marked suspended; by default they run the
// sandbox worker (SANDBOX_WORKER_EXE, command line "SECONDS OUTPUT_BYTES"; see
// tests/client/sandbox_worker.cc for its optional memory and gate arguments),
// and their outputs stay in projectDir() because no upload server answers.
// stop() sends SIGTERM to the client, then SIGKILL after the grace period,
// and ends the same way every process whose working directory lies under the
// data directory's slots. A client with running tasks needs several seconds
// to end on SIGTERM; with suspended jobs only it ends at once.
// From the shell: scripts/real-client start|stop DIR.
// Set VANTREL_KEEP_SCRATCH to keep the data directory for a post-mortem.
#ifndef VANTREL_TESTS_SUPPORT_REAL_CLIENT_H
#define VANTREL_TESTS_SUPPORT_REAL_CLIENT_H

#include <map>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

struct SandboxApp {
  std::string name = "sbworker";
  std::string userFriendlyName = "sbworker (sandbox)";
  int versionNum = 100;
  std::string platform = "x86_64-pc-linux-gnu";
  double avgNcpus = 1.0;
  std::string executable;  // copied into the project directory; empty: the sandbox worker
  std::string planClass;   // of the version and of the app's results; empty: none
};

struct SandboxJob {
  std::string name;                  // the work unit
  std::string appName = "sbworker";  // must name one of the project's apps
  double seconds = 60;               // estimate, and the sandbox worker's run time
  long outputBytes = 0;              // what the sandbox worker writes to "out"
  std::string commandLine;           // empty: "{seconds} {outputBytes}"
  std::string resultName;            // empty: name + "_0"
  bool suspended = false;            // suspended through the GUI: never starts
  long inputBytes = 16;              // size of the work unit's input file
  // The client's state of the result: 2 (files downloaded: queued or
  // running), 3 (compute error) or 5 (output uploaded). 3 and 5 are ready to
  // report; they never run.
  int resultState = 2;
  // Started before and preempted: the state file gives the result an active
  // task in slot startedSlot, so it is in the client's active list at once.
  bool started = false;
  int startedSlot = 0;
};

// A job of appName with the defaults above.
SandboxJob sandboxJob(const std::string& name, const std::string& appName = "sbworker");

struct SandboxProject {
  std::string masterUrl = "http://127.0.0.1/sandbox/";
  std::string name = "Sandbox Project";
  int hostId = 4242;
  bool nonCpuIntensive = false;
  // Nothing answers there by default: uploads fail and are retried.
  std::string schedulerUrl = "http://127.0.0.1:9/sandbox_cgi/cgi";
  std::string uploadUrl = "http://127.0.0.1:9/sandbox_cgi/file_upload_handler";
  std::vector<SandboxApp> apps{SandboxApp()};
  std::vector<SandboxJob> jobs;
  // More files of an app's version, by app name (shared libraries beside the
  // executable): each is copied into the project directory under its own
  // file name and declared with that name as open name and copy_file, so the
  // client copies it into the slot.
  std::map<std::string, std::vector<std::string>> slotFiles;
  // Apps declared non-CPU-intensive: the client runs their tasks beside the
  // others, outside its CPU scheduling, and never preempts them.
  std::vector<std::string> nonCpuIntensiveApps;
  // GUI RPC port of the client; 0: a free port is chosen at start. Known in
  // advance when a work unit's command line must carry it.
  int guiRpcPort = 0;
};

// The version of the installed client, from `boinc --version`.
struct ClientVersion {
  int major = 0;
  int minor = 0;
  int release = 0;
};
ClientVersion installedClientVersion();

// The project directory name the client derives from a master URL:
// "http://127.0.0.1/sandbox/" -> "127.0.0.1_sandbox".
std::string projectDirName(const std::string& masterUrl);

// Text escaped for an XML element.
std::string xmlEscape(const std::string& text);

// The client_state.xml of project. executableSizes gives, per app, the nbytes
// of its executable (0 lets the client accept any size).
std::string sandboxClientState(const SandboxProject& project,
                               const std::vector<long long>& executableSizes = {});

// The same for several projects attached to one client (their master URLs
// must differ); executableSizes is indexed by project, then by app.
std::string sandboxClientState(const std::vector<SandboxProject>& projects,
                               const std::vector<std::vector<long long>>& executableSizes);

// Writes the client's own files into dataDir (created): cc_config.xml, an
// empty gui_rpc_auth.cfg and global_prefs_override.xml; no project.
void writeClientConfig(const std::string& dataDir);

// Writes a complete data directory for project into dataDir: cc_config.xml,
// an empty gui_rpc_auth.cfg, global_prefs_override.xml, the account file,
// client_state.xml and the project directory with executables and inputs.
void writeSandbox(const std::string& dataDir, const SandboxProject& project);
// The same with several projects; the slot directories of started jobs are
// created empty.
void writeSandbox(const std::string& dataDir, const std::vector<SandboxProject>& projects);

// A free TCP port on 127.0.0.1 (free when asked; nothing holds it after).
int freeLoopbackPort();

// The steps of RealClient, for a client that outlives the process that
// started it (scripts/real-client). launchClient starts `boinc` on a written
// sandbox and returns its PID; waitUntilAnswering is false when the client
// exits or stays silent for timeoutSeconds; stopClient ends the client
// (SIGTERM, SIGKILL after graceSeconds), then the same way every process
// whose working directory lies under dataDir/slots.
int launchClient(const std::string& dataDir, int port);
bool waitUntilAnswering(int pid, int port, double timeoutSeconds);
void stopClient(int pid, const std::string& dataDir, double graceSeconds);

// The same for a command-line tool: startDetachedClient launches the client
// on a written sandbox and a free port, waits up to timeoutSeconds for it to
// answer, records "PORT PID" in dataDir/pidFile and prints it on standard
// output; stopDetachedClient ends the client that file names and removes it.
// Each returns 0, or 1 after a message on standard error.
int startDetachedClient(const std::string& dataDir, const std::string& pidFile,
                        double timeoutSeconds);
int stopDetachedClient(const std::string& dataDir, const std::string& pidFile);

// PIDs of the processes whose working directory lies under directory (a
// client's tasks run in DIR/slots/N).
std::vector<int> processesUnder(const std::string& directory);

class RealClient {
 public:
  explicit RealClient(const SandboxProject& project);
  ~RealClient();
  RealClient(const RealClient&) = delete;
  RealClient& operator=(const RealClient&) = delete;

  // Writes the sandbox, starts the client and waits until it answers GUI RPC
  // on its port. False when it exits or stays silent for timeoutSeconds.
  bool start(double timeoutSeconds = 30);
  // Starts the client again on its data directory as the last run left it
  // (nothing is rewritten), on the same port; waits as start() does.
  bool resume(double timeoutSeconds = 30);
  // Ends the client and its tasks; safe to call twice.
  void stop(double graceSeconds = 10);

  int port() const { return port_; }
  int pid() const { return pid_; }
  const std::string& dataDir() const { return dir_.path(); }
  std::string projectDir() const;
  // The client's event log (stdoutdae.txt), for diagnostics and assertions.
  std::string eventLog() const;

 private:
  SandboxProject project_;
  ScratchDir dir_;
  int port_ = 0;
  int pid_ = -1;
};

#endif
