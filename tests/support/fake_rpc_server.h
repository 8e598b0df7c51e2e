// A scriptable stand-in for the BOINC client's GUI RPC service, for what a
// real client cannot be made to do: refuse, hang, answer late, answer garbage,
// or drop the connection in the middle of a reply.
//
// The server listens on 127.0.0.1 on an ephemeral port and serves on its own
// thread, one connection at a time, several requests per connection like the
// real client. Each request is matched on its first tag inside
// <boinc_gui_rpc_request> ("get_cc_status", "get_results", "get_state",
// "exchange_versions", "get_host_info", ...) and answered as scripted for that
// tag. Replies are sent followed by "\003", the real client's terminator.
//
//   FakeRpcServer server;
//   server.reply("get_cc_status", readTestData("get_cc_status.xml"));
//   server.script("get_results", {FakeRpcBehaviour::kHang});
//   runParams.guiRpcPort = server.port();
//   ... server.requestCount("get_results") ...
//
// A request with no script gets the real client's answer to an unknown
// request: <boinc_gui_rpc_reply><error>unrecognized op</error>...
#ifndef VANTREL_TESTS_SUPPORT_FAKE_RPC_SERVER_H
#define VANTREL_TESTS_SUPPORT_FAKE_RPC_SERVER_H

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

enum class FakeRpcBehaviour {
  kReply,          // send `reply` and "\003"
  kHang,           // read the request, never answer; keep the connection open
                   // until the client closes it or the server stops
  kGarbage,        // send `reply` (or a default non-XML text) and "\003"
  kCloseMidReply,  // send the first half of `reply`, then close the connection
};

struct FakeRpcScript {
  FakeRpcBehaviour behaviour = FakeRpcBehaviour::kReply;
  std::string reply;    // the reply without the final "\003"
  int delayMillis = 0;  // wait this long after reading the request
};

class FakeRpcServer {
 public:
  // Binds 127.0.0.1 on the given port (0: an ephemeral one) and starts
  // serving; port() is valid at once. When the port cannot be bound, port()
  // is 0 and, for an ephemeral port only, the test fails.
  explicit FakeRpcServer(int port = 0);
  // Stops the thread and closes every socket.
  ~FakeRpcServer();
  FakeRpcServer(const FakeRpcServer&) = delete;
  FakeRpcServer& operator=(const FakeRpcServer&) = delete;

  int port() const { return port_; }

  // Sets how requests with this tag are answered from now on.
  void script(const std::string& requestTag, const FakeRpcScript& script);
  // Shorthand for a plain canned reply.
  void reply(const std::string& requestTag, const std::string& reply);

  // Requests received with this tag (complete requests, up to "\003"), and in
  // total; connections accepted.
  int requestCount(const std::string& requestTag) const;
  int totalRequests() const;
  int connectionCount() const;
  // The raw text of the last request received (without "\003").
  std::string lastRequest() const;

  // Stops serving and closes the listening socket: later connections to
  // port() are refused. Called by the destructor.
  void stop();

 private:
  void serve();
  void serveConnection(int connection);
  bool waitReadable(int fd, int timeoutMillis);  // false when stopping
  bool pause(int millis);                        // false when stopping

  int port_ = 0;
  int listener_ = -1;
  int wakeSocket_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;

  mutable std::mutex mutex_;
  std::map<std::string, FakeRpcScript> scripts_;
  std::map<std::string, int> counts_;
  int total_ = 0;
  int connections_ = 0;
  std::string lastRequest_;
};

// A loopback port on which nothing listens (bound once, then released), for
// "client not running" cases.
int unusedLoopbackPort();

// Contents of tests/data/<name> (recorded replies of a real client and other
// fixtures); fails the test when missing.
std::string readTestData(const std::string& name);

// Scripts the answers of an idle client: recorded status, version and host
// replies, and no result at all. Whole-process runs against it are quick: no
// request fails, so none waits for the spacing after a failure.
void serveIdleClient(FakeRpcServer& server);

#endif
