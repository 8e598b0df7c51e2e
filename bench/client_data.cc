// Client data directories of a busy host for the cycle benchmark, run by
// Debian's `boinc` client on a free loopback port.
//
//   bench_client_data write DIR N    writes the data directory only
//   bench_client_data start DIR N    writes it, starts the client, waits until
//                                    it answers; prints "PORT PID" (also kept
//                                    in DIR/bench_client.pid)
//   bench_client_data stop DIR       ends that client and its tasks, by PID
//
// N results over three projects and five applications, in the proportions of
// a host with a deep queue: a tenth finished (uploaded or failed, waiting to
// be reported), three quarters started before (each with an active task and a
// slot, so the client's active list grows with N) and the rest never started.
// Every task runs a copy of /bin/sleep: the ones the client executes (as many
// as its processors take, more for the quarter-CPU application) are real
// processes that cost nothing while the benchmark runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/real_client.h"
#include "support/scratch_dir.h"

namespace {

const char kSleeper[] = "/bin/sleep";

int usage() {
  std::fprintf(stderr,
               "usage: bench_client_data write|start DIR N\n"
               "       bench_client_data stop DIR\n");
  return 2;
}

SandboxApp sleeperApp(const std::string& name, const std::string& friendlyName, int version,
                      double avgNcpus) {
  SandboxApp app;
  app.name = name;
  app.userFriendlyName = friendlyName;
  app.versionNum = version;
  app.avgNcpus = avgNcpus;
  app.executable = kSleeper;
  return app;
}

std::vector<SandboxProject> hostProjects(int count) {
  std::vector<SandboxProject> projects(3);
  projects[0].masterUrl = "http://127.0.0.1/alpha/";
  projects[0].name = "Alpha@Home";
  projects[0].hostId = 1001;
  projects[0].apps = {sleeperApp("alpha_fold", "Alpha Fold", 712, 1.0),
                      sleeperApp("alpha_dock", "Alpha Docking", 305, 1.0)};
  projects[1].masterUrl = "http://127.0.0.1/beta/";
  projects[1].name = "Beta Grid";
  projects[1].hostId = 2002;
  projects[1].apps = {sleeperApp("beta_search", "Beta Search", 120, 0.5),
                      sleeperApp("beta_verify", "Beta Verify", 121, 1.0)};
  projects[1].apps[0].planClass = "mt";
  projects[2].masterUrl = "http://127.0.0.1/gamma/";
  projects[2].name = "Gamma Watch";
  projects[2].hostId = 3003;
  projects[2].apps = {sleeperApp("gamma_watch", "Gamma Watch", 9, 0.25)};

  int slot = 0;
  for (int i = 0; i < count; ++i) {
    // Half of the work from the first project, three tenths and a fifth
    // from the others, interleaved as a client receives it.
    int draw = i % 10;
    SandboxProject& project = projects[draw < 5 ? 0 : draw < 8 ? 1 : 2];
    const SandboxApp& app = project.apps[(i / 10) % project.apps.size()];
    SandboxJob job = sandboxJob("wu_" + app.name + "_" + std::to_string(i), app.name);
    job.seconds = 3600 + (i % 17) * 1800;
    job.inputBytes = 1000 + (i % 7) * 512;
    int share = (i * 7) % 20;  // spreads each kind over the projects
    if (share < 2) {
      job.resultState = share == 0 ? 5 : 3;
    } else if (share < 17) {
      job.started = true;
      job.startedSlot = slot++;
    }
    project.jobs.push_back(job);
  }
  return projects;
}

int writeData(const std::string& dir, int count) {
  if (fileExists(dir + "/client_state.xml")) {
    std::fprintf(stderr, "%s already holds a client's data\n", dir.c_str());
    return 1;
  }
  writeSandbox(dir, hostProjects(count));
  return 0;
}

int start(const std::string& dir, int count) {
  int status = writeData(dir, count);
  if (status != 0) return status;
  // A client loading ten thousand results opens its port after seconds.
  return startDetachedClient(dir, "bench_client.pid", 120);
}

int stop(const std::string& dir) { return stopDetachedClient(dir, "bench_client.pid"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string command = argv[1];
  std::string dir = std::filesystem::absolute(argv[2]).lexically_normal().string();
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  if (command == "stop") return stop(dir);
  if (argc < 4) return usage();
  int count = std::atoi(argv[3]);
  if (count < 1) return usage();
  if (command == "write") return writeData(dir, count);
  if (command == "start") return start(dir, count);
  return usage();
}
