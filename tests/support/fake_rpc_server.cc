/*
 * Answers GUI RPC requests on a loopback port from a thread of its own, following scripts the test
 * sets by request tag. The constructor binds and then starts serve, which hands each accepted
 * connection to serveConnection; that cuts the byte stream into requests, counts them and plays
 * the matching script. Scripts and counters are shared with the test under mutex_. Each wait also
 * polls a wake socket, so stop can end the thread in the middle of a delay or a hang.
 */
#include "support/fake_rpc_server.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace {

// The few calls where Winsock differs from POSIX sockets. Socket handles are
// kept in an int on both, as the GUI RPC client keeps its own.
#ifdef _WIN32
using SocketLength = int;
constexpr int kCloseOnExec = 0;
constexpr int kNoSignal = 0;
int closeSocket(int fd) { return ::closesocket(static_cast<SOCKET>(fd)); }
int pollSockets(pollfd* fds, int count, int timeoutMillis) {
  return ::WSAPoll(fds, static_cast<ULONG>(count), timeoutMillis);
}
int socketError() { return ::WSAGetLastError(); }
bool interrupted() { return false; }  // Winsock calls are not interrupted
#else
using SocketLength = socklen_t;
// Keeps programs the tests start from inheriting the sockets, which would hold the port open after
// stop.
constexpr int kCloseOnExec = SOCK_CLOEXEC;
// Sending to a client that has gone then returns an error instead of raising SIGPIPE, which would
// end the test process.
constexpr int kNoSignal = MSG_NOSIGNAL;
int closeSocket(int fd) { return ::close(fd); }
int pollSockets(pollfd* fds, int count, int timeoutMillis) {
  return ::poll(fds, static_cast<nfds_t>(count), timeoutMillis);
}
int socketError() { return errno; }
bool interrupted() { return errno == EINTR; }
#endif

pollfd readable(int fd) {
  pollfd entry{};
  entry.fd = fd;
  entry.events = POLLIN;
  return entry;
}

int newSocket(int type) {
  // Winsock needs its startup call before the first socket.
  if (platform::socketStartup() != 0) return -1;
  return static_cast<int>(::socket(AF_INET, type | kCloseOnExec, 0));
}

sockaddr_in loopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

const char kUnknownRequestReply[] =
    "<boinc_gui_rpc_reply>\n<error>unrecognized op</error>\n</boinc_gui_rpc_reply>\n";
const char kDefaultGarbage[] = "this is no reply at all <<< >\n";

// The first tag inside <boinc_gui_rpc_request>, e.g. "get_results".
std::string requestTag(const std::string& request) {
  const std::string envelope = "<boinc_gui_rpc_request>";
  size_t start = request.find(envelope);
  // Without the envelope the search begins at the start of the text, so a bare tag is still found.
  start = start == std::string::npos ? 0 : start + envelope.size();
  start = request.find('<', start);
  if (start == std::string::npos) return "";
  // Ends the name at a slash, a bracket or white space: <get_results/> and <get_results> both give
  // get_results.
  size_t end = request.find_first_of("/> \t\r\n", start + 1);
  if (end == std::string::npos) return "";
  return request.substr(start + 1, end - start - 1);
}

bool sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from where it stopped.
    long n = ::send(fd, bytes.data() + sent, static_cast<int>(bytes.size() - sent), kNoSignal);
    if (n < 0 && interrupted()) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FakeRpcServer::FakeRpcServer(int port) {
  // The stop signal is a datagram the server sends itself: a socket the
  // serving thread polls beside the others, on every system.
  wakeSocket_ = newSocket(SOCK_DGRAM);
  sockaddr_in wake = loopbackAddress(0);
  SocketLength wakeLength = sizeof(wake);
  // Port 0 lets the system choose; getsockname tells which port it was, and connecting the socket
  // to that address lets a plain send reach itself.
  if (wakeSocket_ < 0 || ::bind(wakeSocket_, reinterpret_cast<sockaddr*>(&wake), wakeLength) != 0 ||
      ::getsockname(wakeSocket_, reinterpret_cast<sockaddr*>(&wake), &wakeLength) != 0 ||
      ::connect(wakeSocket_, reinterpret_cast<sockaddr*>(&wake), wakeLength) != 0) {
    ADD_FAILURE() << "fake GUI RPC server cannot make its wake socket: error " << socketError();
    return;
  }
  listener_ = newSocket(SOCK_STREAM);
  sockaddr_in address = loopbackAddress(port);
  SocketLength length = sizeof(address);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (port == 0) ADD_FAILURE() << "fake GUI RPC server cannot listen: error " << socketError();
    return;
  }
  port_ = ntohs(address.sin_port);
  // Started last, because serve uses both sockets. If a step above fails there is no thread and
  // port_ stays 0.
  thread_ = std::thread([this] { serve(); });
}

FakeRpcServer::~FakeRpcServer() {
  stop();
  if (wakeSocket_ >= 0) closeSocket(wakeSocket_);
}

void FakeRpcServer::stop() {
  // exchange lets only the first call send the datagram, so the destructor may call stop again.
  // The datagram is never read: the wake socket stays readable and every later poll returns at
  // once.
  if (!stopping_.exchange(true) && wakeSocket_ >= 0) {
    char byte = 0;
    ::send(wakeSocket_, &byte, 1, 0);
  }
  // Joined before the listener is closed, since the thread may still be polling it.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) {
    closeSocket(listener_);
    listener_ = -1;
  }
}

void FakeRpcServer::script(const std::string& requestTag, const FakeRpcScript& script) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces an earlier script for the tag. A request already being answered keeps the copy it
  // took.
  scripts_[requestTag] = script;
}

void FakeRpcServer::reply(const std::string& requestTag, const std::string& reply) {
  FakeRpcScript canned;
  canned.reply = reply;
  script(requestTag, canned);
}

int FakeRpcServer::requestCount(const std::string& requestTag) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = counts_.find(requestTag);
  return found == counts_.end() ? 0 : found->second;
}

int FakeRpcServer::totalRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

int FakeRpcServer::connectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

std::string FakeRpcServer::lastRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastRequest_;
}

bool FakeRpcServer::waitReadable(int fd, int timeoutMillis) {
  pollfd fds[2] = {readable(fd), readable(wakeSocket_)};
  while (!stopping_) {
    int ready = pollSockets(fds, 2, timeoutMillis);
    if (ready < 0 && interrupted()) continue;
    if (ready < 0) return false;
    // Stopping wins over data that is waiting at the same time.
    if (stopping_ || (fds[1].revents & POLLIN)) return false;
    return true;  // readable, or timeout when timeoutMillis >= 0
  }
  return false;
}

bool FakeRpcServer::pause(int millis) {
  // A fixed deadline, so a poll that returns early only waits for the remainder. The remainder is
  // cut to whole milliseconds: 0.4 ms left counts as 0 and ends the pause.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (!stopping_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return true;
    pollfd wake = readable(wakeSocket_);
    pollSockets(&wake, 1, static_cast<int>(left));
  }
  return false;
}

void FakeRpcServer::serve() {
  // One connection at a time: further clients wait in the listen queue until serveConnection
  // returns.
  while (waitReadable(listener_, -1)) {
    int connection = static_cast<int>(::accept(listener_, nullptr, nullptr));
    if (connection < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++connections_;
    }
    serveConnection(connection);
    closeSocket(connection);
  }
}

void FakeRpcServer::serveConnection(int connection) {
  // Bytes received but not yet handled. A read may bring part of a request or several: after
  // "A\003B", A is answered and B stays here until its terminator comes.
  std::string pending;
  while (true) {
    size_t end = pending.find('\003');
    if (end == std::string::npos) {
      if (!waitReadable(connection, -1)) return;
      char buffer[8192];
      long n = ::recv(connection, buffer, sizeof(buffer), 0);
      if (n < 0 && interrupted()) continue;
      if (n <= 0) return;  // the client closed
      pending.append(buffer, static_cast<size_t>(n));
      continue;
    }
    std::string request = pending.substr(0, end);
    pending.erase(0, end + 1);
    std::string tag = requestTag(request);

    FakeRpcScript script;
    bool scripted = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counted before the answer goes out, so a client that has its reply finds the request
      // already in the counts. The script is copied so that delays and sends run without the lock
      // and the test can go on reading counters.
      ++counts_[tag];
      ++total_;
      lastRequest_ = request;
      auto found = scripts_.find(tag);
      if (found != scripts_.end()) {
        script = found->second;
        scripted = true;
      }
    }
    // The other fields keep their defaults, so this goes out as a plain reply without delay.
    if (!scripted) script.reply = kUnknownRequestReply;

    // Stopping during the delay drops the connection without an answer.
    if (script.delayMillis > 0 && !pause(script.delayMillis)) return;
    switch (script.behaviour) {
      case FakeRpcBehaviour::kReply:
        if (!sendAll(connection, script.reply + '\003')) return;
        break;
      case FakeRpcBehaviour::kGarbage:
        if (!sendAll(connection, (script.reply.empty() ? kDefaultGarbage : script.reply) + '\003'))
          return;
        break;
      case FakeRpcBehaviour::kHang: {
        // Swallow whatever else comes until the client gives up.
        char buffer[8192];
        // Reading on is what reveals that the client has closed: recv then gives 0.
        while (waitReadable(connection, -1)) {
          long n = ::recv(connection, buffer, sizeof(buffer), 0);
          if (n == 0 || (n < 0 && !interrupted())) return;
        }
        return;
      }
      case FakeRpcBehaviour::kCloseMidReply:
        // Half rounded down and no terminator: of 101 bytes, 50 are sent. Whether the send worked
        // does not matter, as the connection ends either way.
        sendAll(connection, script.reply.substr(0, script.reply.size() / 2));
        return;
    }
  }
}

int unusedLoopbackPort() {
  int fd = newSocket(SOCK_STREAM);
  sockaddr_in address = loopbackAddress(0);
  SocketLength length = sizeof(address);
  int port = 0;
  // Binding alone makes the system pick a port; without listen, connections to it are refused.
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) closeSocket(fd);
  if (port == 0) ADD_FAILURE() << "no free loopback port";
  return port;
}

std::string readTestData(const std::string& name) {
  std::string path = std::string(VANTREL_SOURCE_DIR) + "/tests/data/" + name;
  // Binary mode keeps line ends as recorded on Windows too.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with an empty
    // text.
    ADD_FAILURE() << "missing test data " << path;
    return "";
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Tags not set here, such as get_state, still get the unrecognized op reply unless the test
// scripts them.
void serveIdleClient(FakeRpcServer& server) {
  server.reply("get_cc_status", readTestData("rpc/get_cc_status.xml"));
  server.reply("get_results",
               "<boinc_gui_rpc_reply>\n<results>\n</results>\n</boinc_gui_rpc_reply>\n");
  server.reply("exchange_versions", readTestData("rpc/exchange_versions.xml"));
  server.reply("get_host_info", readTestData("rpc/get_host_info.xml"));
}
