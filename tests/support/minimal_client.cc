/*
 * Runs a real BOINC client as a child process and tells the test when it is ready. The constructor
 * checks the binary, writes the configuration, picks a port, starts the child and polls until the
 * port accepts a connection or the child ends. A pid_ above 0 means there is a child left to stop,
 * while running_ is true after construction if the port answered. Problems are recorded as gtest
 * failures, not thrown, so a test has to check running() before it goes on.
 */
#include "support/minimal_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/fake_rpc_server.h"
#include "support/scratch_dir.h"

const char kBoincClientProgram[] = "/usr/bin/boinc";

namespace {

const char kConfig[] =
    "<cc_config>\n"
    "  <options>\n"
    "    <allow_multiple_clients>1</allow_multiple_clients>\n"
    "    <no_gpus>1</no_gpus>\n"
    "    <skip_cpu_benchmarks>1</skip_cpu_benchmarks>\n"
    "    <dont_contact_ref_site>1</dont_contact_ref_site>\n"
    "    <no_info_fetch>1</no_info_fetch>\n"
    "    <no_priority_change>1</no_priority_change>\n"
    "  </options>\n"
    "</cc_config>\n";

bool portAccepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

MinimalClient::MinimalClient(const std::string& dataDirectory) : directory_(dataDirectory) {
  if (::access(kBoincClientProgram, X_OK) != 0) {
    ADD_FAILURE() << kBoincClientProgram << " is missing (install boinc-client)";
    return;
  }
  writeFile(directory_ + "/cc_config.xml", kConfig);
  writeFile(directory_ + "/gui_rpc_auth.cfg", "");
  port_ = unusedLoopbackPort();
  // The files above must be written first, since the client reads its configuration when it
  // starts.
  pid_ = startChild(
      kBoincClientProgram,
      {"--dir", directory_, "--gui_rpc_port", std::to_string(port_), "--allow_multiple_clients",
       "--skip_cpu_benchmarks", "--no_gpus", "--no_info_fetch", "--redirectio"},
      directory_, directory_ + "/client_output.txt");
  if (pid_ <= 0) {
    ADD_FAILURE() << "cannot start " << kBoincClientProgram;
    return;
  }
  bool exited = false;
  running_ = waitFor(
      [&] {
        // WNOHANG makes this a poll. A child that ended early is reaped here, and the wait stops
        // at once instead of using up the 30 seconds.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
          exited = true;
          return true;
        }
        return portAccepts(port_);
      },
      30);
  if (exited) {
    // The child has been reaped and its PID may be reused, so stop() must not signal it.
    pid_ = -1;
    running_ = false;
  }
  if (!running_) ADD_FAILURE() << "the BOINC client did not open port " << port_ << "\n" << log();
}

MinimalClient::~MinimalClient() { stop(); }

void MinimalClient::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (waitChild(pid_, 30) == -1000) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  running_ = false;
}

std::string MinimalClient::log() const {
  std::string text;
  for (const char* name : {"/stdoutdae.txt", "/stderrdae.txt", "/client_output.txt"}) {
    if (fileExists(directory_ + name)) text += readFile(directory_ + name);
  }
  return text;
}
