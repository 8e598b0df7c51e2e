/*
 * Plays a BOINC project's servers over loopback HTTP for a test, keeping the sizes of uploaded
 * files and the names of reported results. The constructor opens the port and starts serve(),
 * which handles connections one after another. serveConnection() reads a request with its body,
 * may delay an upload, and sends what answer() returns. answer() holds mutex_ for its whole run,
 * and the public methods that touch the records take the same lock.
 */
#include "support/project_server_stub.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Text between <tag> and </tag> after position from; empty when absent.
std::string element(const std::string& text, const std::string& tag, size_t from = 0) {
  size_t start = text.find("<" + tag + ">", from);
  if (start == std::string::npos) return "";
  start += tag.size() + 2;
  size_t end = text.find("</" + tag + ">", start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

bool sendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads more bytes into buffer; false on end of stream, error or 30 s silence.
bool readMore(int fd, std::string& buffer) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 30000) <= 0) return false;
  char chunk[65536];
  ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<size_t>(n));
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

ProjectServerStub::ProjectServerStub() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 in address lets the system choose a free port, which getsockname() then reports. On
  // failure no thread is started, which is why stop() checks joinable().
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "project server stub: cannot listen";
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

ProjectServerStub::~ProjectServerStub() { stop(); }

void ProjectServerStub::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

std::string ProjectServerStub::uploadUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/file_upload_handler";
}

std::string ProjectServerStub::schedulerUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/cgi";
}

std::string ProjectServerStub::downloadUrl(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/download/" + name;
}

long ProjectServerStub::uploadedBytes(const std::string& fileName) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = uploads_.find(fileName);
  // -1 means no upload under that name, which keeps an empty upload (0) apart from none.
  return found == uploads_.end() ? -1 : found->second;
}

std::vector<std::string> ProjectServerStub::reportedResults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reported_;
}

int ProjectServerStub::schedulerRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return schedulerRequests_;
}

void ProjectServerStub::offerWork(const std::string& replyElements) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces text that has not gone out yet; it does not queue behind it.
  offered_ = replyElements;
}

void ProjectServerStub::serveFile(const std::string& name, const std::string& content) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[name] = content;
}

void ProjectServerStub::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    serveConnection(connection);
    ::close(connection);
  }
}

void ProjectServerStub::serveConnection(int connection) {
  std::string buffer;
  size_t headerEnd;
  while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (!readMore(connection, buffer)) return;
  }
  const std::string header = lower(buffer.substr(0, headerEnd));
  // Body bytes may have arrived together with the header, so the body starts with what is already
  // in buffer.
  std::string body = buffer.substr(headerEnd + 4);
  std::string requestLine = buffer.substr(0, buffer.find("\r\n"));
  // For GET /download/a HTTP/1.1 the first space is at 3, so the path starts at 4 and runs 11
  // characters to the space at 15. It is taken from buffer and not from the lower-case header,
  // because the lookup in files_ is case-sensitive.
  size_t pathStart = requestLine.find(' ') + 1;
  std::string path = requestLine.substr(pathStart, requestLine.find(' ', pathStart) - pathStart);

  if (header.find("expect: 100-continue") != std::string::npos) {
    sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  size_t lengthAt = header.find("content-length:");
  if (lengthAt != std::string::npos) {
    size_t length = std::strtoul(header.c_str() + lengthAt + 15, nullptr, 10);
    while (body.size() < length) {
      if (!readMore(connection, body)) return;
    }
  } else if (header.find("transfer-encoding: chunked") != std::string::npos) {
    std::string raw = body;
    body.clear();
    // For 3, CRLF, abc, CRLF, 0, CRLF, CRLF the first size line moves at to 3, eight bytes are
    // needed, abc is copied and at moves to 8. The 0 line moves it to 11, and the final CRLF is
    // waited for, 13 bytes in all, before the loop ends.
    size_t at = 0;
    while (true) {
      size_t lineEnd;
      while ((lineEnd = raw.find("\r\n", at)) == std::string::npos) {
        if (!readMore(connection, raw)) return;
      }
      size_t size = std::strtoul(raw.c_str() + at, nullptr, 16);
      at = lineEnd + 2;
      while (raw.size() < at + size + 2) {
        if (!readMore(connection, raw)) return;
      }
      if (size == 0) break;
      body += raw.substr(at, size);
      at += size + 2;
    }
  }

  // Size queries are answered at once; uploads wait in 50 ms steps, so that stop() can cut the
  // wait short. A delay of 120 sleeps three times, about 150 ms. The wait comes before answer()
  // takes mutex_, so the test can still query the stub meanwhile and does not see the upload yet.
  if (path == "/file_upload_handler" && body.find("<get_file_size>") == std::string::npos) {
    for (int waited = 0; waited < uploadDelayMillis_ && !stopping_; waited += 50) ::usleep(50000);
  }
  std::string reply = answer(path, body);
  std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                         std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply;
  sendAll(connection, response);
}

std::string ProjectServerStub::answer(const std::string& path, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path.rfind("/download/", 0) == 0) {
    // 10 is the length of the prefix. An unknown name yields an empty body, still with status 200.
    auto found = files_.find(path.substr(10));
    return found == files_.end() ? "" : found->second;
  }
  if (path == "/file_upload_handler") {
    if (body.find("<get_file_size>") != std::string::npos) {
      return "<data_server_reply>\n<status>0</status>\n<file_size>0</file_size>\n"
             "</data_server_reply>\n";
    }
    std::string name = element(body, "name", body.find("<file_upload>"));
    size_t data = body.find("<data>\n");
    if (data != std::string::npos) {
      // Just the length after the 7-character marker is kept: a body of 100 bytes with the marker
      // at 90 counts 100 - 97 = 3.
      uploads_[name] = static_cast<long>(body.size() - (data + 7));
    }
    return "<data_server_reply>\n<status>0</status>\n</data_server_reply>\n";
  }
  // The scheduler.
  ++schedulerRequests_;
  std::string reply =
      "<scheduler_reply>\n<scheduler_version>720</scheduler_version>\n"
      "<request_delay>5</request_delay>\n";
  for (size_t at = body.find("<result>"); at != std::string::npos;
       at = body.find("<result>", at + 1)) {
    std::string name = element(body, "name", at);
    if (name.empty()) continue;
    // A result reported again is listed again, so the list shows the reports in order of arrival.
    reported_.push_back(name);
    if (acknowledge_) reply += "<result_ack>\n    <name>" + name + "</name>\n</result_ack>\n";
  }
  // Sent once, in the first scheduler reply after offerWork().
  reply += offered_;
  offered_.clear();
  return reply + "</scheduler_reply>\n";
}
