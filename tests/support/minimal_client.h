// A private real BOINC client without any project, enough to answer the GUI
// RPC requests the application sends (exchange_versions, get_cc_status,
// get_host_info, get_results, get_state). It runs Debian's `boinc` binary in
// a throw-away data directory on a free loopback port:
//
//   ScratchDir dir;
//   MinimalClient client(dir.path());
//   ASSERT_TRUE(client.running()) << client.log();
//   runParams.guiRpcPort = client.port();
//
// The client is stopped (by its PID) when the object goes away.
#ifndef VANTREL_TESTS_SUPPORT_MINIMAL_CLIENT_H
#define VANTREL_TESTS_SUPPORT_MINIMAL_CLIENT_H

#include <string>

class MinimalClient {
 public:
  // Writes cc_config.xml and an empty gui_rpc_auth.cfg into dataDirectory,
  // starts the client there and waits until its port accepts connections.
  explicit MinimalClient(const std::string& dataDirectory);
  ~MinimalClient();
  MinimalClient(const MinimalClient&) = delete;
  MinimalClient& operator=(const MinimalClient&) = delete;

  bool running() const { return running_; }
  int port() const { return port_; }
  int pid() const { return pid_; }
  // The client's own event log, for failure messages.
  std::string log() const;

  // Stops the client: SIGTERM, then SIGKILL if it has not ended within the
  // grace period. Called by the destructor.
  void stop();

 private:
  std::string directory_;
  int pid_ = -1;
  int port_ = 0;
  bool running_ = false;
};

// The Debian client binary.
extern const char kBoincClientProgram[];

#endif
