// Command-line front of the real-client harness, behind scripts/real-client:
// starts a private BOINC client with a sandbox project in a directory and
// leaves it running, or stops the one running there.
//
//   real_client_tool start DIR [--jobs N] [--seconds S] [--output-bytes B]
//                              [--executable PATH] [--command-line TEXT] [--suspended]
//   real_client_tool stop DIR
//
// start prints "PORT PID" and keeps both in DIR/real_client.pid.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/real_client.h"
#include "support/scratch_dir.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: real_client_tool start DIR [--jobs N] [--seconds S] [--output-bytes B]\n"
               "                        [--executable PATH] [--command-line TEXT] [--suspended]\n"
               "       real_client_tool stop DIR\n");
  return 2;
}

int start(const std::string& dir, int argc, char** argv) {
  SandboxProject project;
  SandboxJob job;
  int jobs = 1;
  for (int i = 3; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--suspended") {
      job.suspended = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (option == "--jobs") {
      jobs = std::atoi(value.c_str());
    } else if (option == "--seconds") {
      job.seconds = std::atof(value.c_str());
    } else if (option == "--output-bytes") {
      job.outputBytes = std::atol(value.c_str());
    } else if (option == "--executable") {
      project.apps[0].executable = std::filesystem::absolute(value).string();
    } else if (option == "--command-line") {
      job.commandLine = value;
    } else {
      return usage();
    }
  }
  for (int i = 0; i < jobs; ++i) {
    job.name = "wu_" + std::to_string(i);
    project.jobs.push_back(job);
  }
  if (fileExists(dir + "/client_state.xml")) {
    std::fprintf(stderr, "%s already holds a client's data\n", dir.c_str());
    return 1;
  }
  writeSandbox(dir, project);
  return startDetachedClient(dir, "real_client.pid", 30);
}

int stop(const std::string& dir) { return stopDetachedClient(dir, "real_client.pid"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string command = argv[1];
  std::string dir = std::filesystem::absolute(argv[2]).lexically_normal().string();
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  if (command == "start") return start(dir, argc, argv);
  if (command == "stop") return stop(dir);
  return usage();
}
