/*
 * Answers a BOINC client's HTTP requests from memory, one connection at a time on a single
 * background thread. start() binds the port and launches serve(), which passes an accepted
 * connection to handle(); that reads one request, picks the upload, scheduler or download answer
 * by method and path, and sends one reply before the connection is closed. The test's thread
 * queues jobs and reads back what arrived through the public methods. Both threads share the maps,
 * the job queue and the flags under mutex_, while stopping_ is atomic and port_ is set before the
 * thread starts.
 */
#include "support/project_server.h"

#include <arpa/inet.h>
#include <md5_file.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The text between <tag> and </tag> from position from on; empty when absent.
std::string element(const std::string& xml, const std::string& tag, size_t from = 0) {
  std::string open = "<" + tag + ">";
  size_t start = xml.find(open, from);
  if (start == std::string::npos) return "";
  start += open.size();
  size_t end = xml.find("</" + tag + ">", start);
  if (end == std::string::npos) return "";
  return xml.substr(start, end - start);
}

std::string trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool sendAll(int connection, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // send() may take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return; without it SIGPIPE would by default end the test process.
    ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until buffer holds at least size bytes; false when the peer is gone.
bool readAtLeast(int connection, std::string& buffer, size_t size) {
  char chunk[65536];
  while (buffer.size() < size) {
    pollfd ready{connection, POLLIN, 0};
    // The 10 seconds apply to each wait for more bytes, not to the whole request. recv() takes
    // whatever has arrived, so buffer can end up longer than size; callers work with offsets and
    // leave the surplus in place.
    if (::poll(&ready, 1, 10000) <= 0) return false;
    ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

bool readUntil(int connection, std::string& buffer, const std::string& marker, size_t from) {
  while (buffer.find(marker, from) == std::string::npos) {
    if (!readAtLeast(connection, buffer, buffer.size() + 1)) return false;
  }
  return true;
}

// Decodes a chunked body that starts at offset; false when it is incomplete.
bool readChunked(int connection, std::string& buffer, size_t offset, std::string& body) {
  // For 5, CRLF, hello, CRLF, 0, CRLF the first size line ends at 1, so position becomes 3. Ten
  // bytes are needed (3 + 5 + 2 for the CRLF after the data), hello is appended and position moves
  // to 10, where the size 0 ends the body.
  size_t position = offset;
  while (true) {
    if (!readUntil(connection, buffer, "\r\n", position)) return false;
    size_t lineEnd = buffer.find("\r\n", position);
    long size = std::strtol(buffer.substr(position, lineEnd - position).c_str(), nullptr, 16);
    position = lineEnd + 2;
    if (size == 0) return true;
    if (!readAtLeast(connection, buffer, position + static_cast<size_t>(size) + 2)) return false;
    body.append(buffer, position, static_cast<size_t>(size));
    position += static_cast<size_t>(size) + 2;
  }
}

std::string httpReply(const std::string& status, const std::string& type, const std::string& body) {
  std::ostringstream reply;
  reply << "HTTP/1.1 " << status << "\r\nContent-Type: " << type
        << "\r\nContent-Length: " << body.size() << "\r\nConnection: close\r\n\r\n"
        << body;
  return reply.str();
}

// Depends on the job alone, so the checksum and length in jobXml() match the bytes that offerJob()
// stores for download.
std::string inputContent(const OfferedJob& job) { return std::string(job.inputBytes, 'n'); }

std::string resultNameOf(const OfferedJob& job) {
  // A work unit wu without a result name gives the result wu_0, and its output file in jobXml() is
  // then wu_0_0.
  return job.resultName.empty() ? job.workUnitName + "_0" : job.resultName;
}

}  // namespace

ProjectServer::ProjectServer() = default;

ProjectServer::~ProjectServer() { stop(); }

bool ProjectServer::start() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return false;
  int reuse = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    listener_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  // Started last: serve() needs the listening socket, and jobXml() reads port_ without a lock of
  // its own.
  thread_ = std::thread([this] { serve(); });
  return true;
}

void ProjectServer::stop() {
  // The thread is joined before the listener is closed, since serve() still polls that descriptor.
  // An idle thread notices the flag within about 100 ms, while a request in progress is dealt with
  // first. The flag is never cleared, so a stopped server cannot serve again.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

std::string ProjectServer::schedulerUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/sandbox_cgi/cgi";
}

std::string ProjectServer::uploadUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/sandbox_cgi/file_upload_handler";
}

void ProjectServer::offerJob(const OfferedJob& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  offered_.push_back(job);
  // Stored under the same lock as the queue entry, so the file is there before a reply can name
  // it. It remains after the job has gone out, so the client can fetch it again.
  downloads_[job.workUnitName + "_in"] = inputContent(job);
}

void ProjectServer::holdAck(const std::string& resultName) {
  std::lock_guard<std::mutex> lock(mutex_);
  heldAcks_.insert(resultName);
}

void ProjectServer::holdAllAcks() {
  std::lock_guard<std::mutex> lock(mutex_);
  holdAll_ = true;
}

void ProjectServer::releaseAcks() {
  std::lock_guard<std::mutex> lock(mutex_);
  heldAcks_.clear();
  holdAll_ = false;
}

bool ProjectServer::hasUpload(const std::string& fileName) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploads_.count(fileName) != 0;
}

std::string ProjectServer::upload(const std::string& fileName) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = uploads_.find(fileName);
  return found == uploads_.end() ? "" : found->second;
}

bool ProjectServer::hasReport(const std::string& resultName) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_.count(resultName) != 0;
}

ReportedResult ProjectServer::report(const std::string& resultName) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = reports_.find(resultName);
  return found == reports_.end() ? ReportedResult() : found->second;
}

bool ProjectServer::jobHandedOut() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handedOut_;
}

int ProjectServer::schedulerRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return schedulerRequests_;
}

void ProjectServer::serve() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
  }
}

void ProjectServer::handle(int connection) {
  std::string buffer;
  if (!readUntil(connection, buffer, "\r\n\r\n", 0)) return;
  size_t headerEnd = buffer.find("\r\n\r\n") + 4;
  std::string head = buffer.substr(0, headerEnd);
  // Header names are case-insensitive, so they are searched in a lower-case copy. Lowering changes
  // no offset, so a position found there is valid in head too.
  std::string headLower = lower(head);
  std::istringstream requestLine(head);
  std::string method, path;
  requestLine >> method >> path;

  std::string body;
  if (headLower.find("expect: 100-continue") != std::string::npos) {
    // Must go out before the body is read, because a client that sent this header may hold the
    // body back until it gets the answer.
    sendAll(connection, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  if (headLower.find("transfer-encoding: chunked") != std::string::npos) {
    if (!readChunked(connection, buffer, headerEnd, body)) return;
  } else {
    size_t at = headLower.find("content-length:");
    // 15 is the length of the searched text with its colon, and strtoul skips the space before the
    // number. Without the header the body is taken as empty.
    size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    if (!readAtLeast(connection, buffer, headerEnd + length)) return;
    body = buffer.substr(headerEnd, length);
  }

  std::string reply;
  // The upload path also contains cgi, from sandbox_cgi, so this test has to come before the
  // scheduler's.
  if (method == "POST" && path.find("file_upload_handler") != std::string::npos) {
    reply = httpReply("200 OK", "text/xml", handleUpload(body));
  } else if (method == "POST" && path.find("cgi") != std::string::npos) {
    reply = httpReply("200 OK", "text/xml", handleScheduler(body));
  } else if (method == "GET" && path.find("/download/") != std::string::npos) {
    std::string name = path.substr(path.rfind('/') + 1);
    // The lock is taken inside this branch because handleUpload() and handleScheduler() lock
    // mutex_ themselves, and one thread must not lock a std::mutex twice.
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = downloads_.find(name);
    reply = found == downloads_.end()
                ? httpReply("404 Not Found", "text/plain", "")
                : httpReply("200 OK", "application/octet-stream", found->second);
  } else {
    reply = httpReply("404 Not Found", "text/plain", "");
  }
  sendAll(connection, reply);
}

std::string ProjectServer::handleUpload(const std::string& body) {
  const std::string ok = "<data_server_reply>\n    <status>0</status>\n";
  if (body.find("<get_file_size>") != std::string::npos) {
    // Nothing is kept of interrupted uploads: every upload starts at 0.
    return ok + "    <file_size>0</file_size>\n</data_server_reply>\n";
  }
  size_t upload = body.find("<file_upload>");
  size_t data = body.find("<data>\n");
  if (upload == std::string::npos || data == std::string::npos) {
    return "<data_server_reply>\n    <status>-1</status>\n</data_server_reply>\n";
  }
  std::string name = trim(element(body, "name", upload));
  std::string offset = trim(element(body, "offset", upload));
  // The data marker is 7 characters with its newline, and everything after it is file content.
  // Offset 0 or none replaces what is stored, another offset appends: abc at 0 and then de at 3
  // give abcde.
  std::string bytes = body.substr(data + 7);
  std::lock_guard<std::mutex> lock(mutex_);
  if (offset.empty() || std::atol(offset.c_str()) == 0) {
    uploads_[name] = bytes;
  } else {
    uploads_[name] += bytes;
  }
  return ok + "</data_server_reply>\n";
}

std::string ProjectServer::handleScheduler(const std::string& body) {
  std::ostringstream reply;
  reply << "<scheduler_reply>\n<scheduler_version>720</scheduler_version>\n"
        << "<request_delay>1</request_delay>\n";
  std::lock_guard<std::mutex> lock(mutex_);
  ++schedulerRequests_;
  // Reported results are the <result> elements of the request.
  for (size_t at = body.find("<result>"); at != std::string::npos;
       at = body.find("<result>", at + 1)) {
    // Cutting out one result element keeps a missing field from being filled from the next result.
    size_t end = body.find("</result>", at);
    std::string xml = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
    ReportedResult result;
    result.name = trim(element(xml, "name"));
    if (result.name.empty()) continue;
    result.exitStatus = std::atoi(trim(element(xml, "exit_status")).c_str());
    result.finalCpuTime = trim(element(xml, "final_cpu_time"));
    result.finalElapsedTime = trim(element(xml, "final_elapsed_time"));
    // Recorded even when the acknowledgement is held; a repeated report replaces the earlier one.
    reports_[result.name] = result;
    if (!holdAll_ && heldAcks_.count(result.name) == 0) {
      reply << "<result_ack>\n    <name>" << result.name << "</name>\n</result_ack>\n";
    }
  }
  // jobXml() runs with mutex_ held and so must not lock it. Clearing the queue makes a job go out
  // once, while handedOut_ stays set.
  for (const OfferedJob& job : offered_) reply << jobXml(job);
  if (!offered_.empty()) handedOut_ = true;
  offered_.clear();
  reply << "</scheduler_reply>\n";
  return reply.str();
}

std::string ProjectServer::jobXml(const OfferedJob& job) const {
  // The names tie the parts together: the work unit name with _in is also the key offerJob() uses
  // for the download, and the result name with _0 links the output file to the result. A job of 60
  // seconds is estimated at 60000000000 operations, and its deadline lies 604800 seconds (seven
  // days) ahead.
  std::string input = inputContent(job);
  std::string result = resultNameOf(job);
  long long now = static_cast<long long>(::time(nullptr));
  std::ostringstream x;
  x << "<file_info>\n"
    << "    <name>" << job.workUnitName << "_in</name>\n"
    << "    <url>http://127.0.0.1:" << port_ << "/sandbox/download/" << job.workUnitName
    << "_in</url>\n"
    << "    <md5_cksum>" << md5_string(input) << "</md5_cksum>\n"
    << "    <nbytes>" << input.size() << "</nbytes>\n"
    << "</file_info>\n"
    << "<file_info>\n"
    << "    <name>" << result << "_0</name>\n"
    << "    <generated_locally/>\n"
    << "    <upload_when_present/>\n"
    << "    <max_nbytes>" << job.maxOutputBytes << "</max_nbytes>\n"
    << "    <url>" << uploadUrl() << "</url>\n"
    << "</file_info>\n"
    << "<workunit>\n"
    << "    <name>" << job.workUnitName << "</name>\n"
    << "    <app_name>" << job.appName << "</app_name>\n"
    << "    <version_num>" << job.versionNum << "</version_num>\n"
    << "    <command_line>" << job.commandLine << "</command_line>\n"
    << "    <rsc_fpops_est>" << static_cast<long long>(job.seconds * 1e9) << "</rsc_fpops_est>\n"
    << "    <rsc_fpops_bound>1000000000000000</rsc_fpops_bound>\n"
    << "    <rsc_memory_bound>100000000</rsc_memory_bound>\n"
    << "    <rsc_disk_bound>1000000000</rsc_disk_bound>\n"
    << "    <file_ref>\n"
    << "        <file_name>" << job.workUnitName << "_in</file_name>\n"
    << "        <open_name>in</open_name>\n"
    << "    </file_ref>\n"
    << "</workunit>\n"
    << "<result>\n"
    << "    <name>" << result << "</name>\n"
    << "    <wu_name>" << job.workUnitName << "</wu_name>\n"
    << "    <platform>x86_64-pc-linux-gnu</platform>\n"
    << "    <version_num>" << job.versionNum << "</version_num>\n"
    << "    <report_deadline>" << now + 7 * 86400 << "</report_deadline>\n"
    << "    <file_ref>\n"
    << "        <file_name>" << result << "_0</file_name>\n"
    << "        <open_name>out</open_name>\n"
    << "    </file_ref>\n"
    << "</result>\n";
  return x.str();
}
