// A loopback HTTP stand-in for a project's servers, for real-client tests:
// the file upload handler (accepts every upload), the scheduler (acknowledges
// reported results unless told not to, and may hand out new work once) and a download
// server for the input files of that work.
//
//   ProjectServerStub server;
//   project.uploadUrl = server.uploadUrl();
//   project.schedulerUrl = server.schedulerUrl();
//   ... server.uploadedBytes("wu_a_0_0") ...
//
// One connection at a time on its own thread; HTTP/1.1 requests with a
// Content-Length or chunked body; every reply closes its connection.
#ifndef VANTREL_TESTS_SUPPORT_PROJECT_SERVER_STUB_H
#define VANTREL_TESTS_SUPPORT_PROJECT_SERVER_STUB_H

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ProjectServerStub {
 public:
  ProjectServerStub();
  ~ProjectServerStub();
  ProjectServerStub(const ProjectServerStub&) = delete;
  ProjectServerStub& operator=(const ProjectServerStub&) = delete;

  int port() const { return port_; }
  std::string uploadUrl() const;
  std::string schedulerUrl() const;
  // The URL under which serveFile(name, ...) is downloaded.
  std::string downloadUrl(const std::string& name) const;

  // Bytes received for an uploaded file (-1 when none arrived).
  long uploadedBytes(const std::string& fileName) const;
  // Result names acknowledged so far, in the order they were reported.
  std::vector<std::string> reportedResults() const;
  int schedulerRequests() const;

  // Elements (<file_info>, <workunit>, <result>...) added to the next
  // scheduler reply only.
  void offerWork(const std::string& replyElements);
  void serveFile(const std::string& name, const std::string& content);
  // When false, reports are recorded but not acknowledged: the client keeps
  // its reported results, ready to report, and reports them again later.
  void setAcknowledge(bool acknowledge) { acknowledge_ = acknowledge; }
  // Holds every upload this long before accepting it, so the output file
  // stays on disk, waiting for upload, for a while.
  void setUploadDelayMillis(int millis) { uploadDelayMillis_ = millis; }

  void stop();

 private:
  void serve();
  void serveConnection(int connection);
  std::string answer(const std::string& path, const std::string& body);

  int port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> uploadDelayMillis_{0};
  std::atomic<bool> acknowledge_{true};
  std::thread thread_;

  mutable std::mutex mutex_;
  std::map<std::string, long> uploads_;
  std::vector<std::string> reported_;
  int schedulerRequests_ = 0;
  std::string offered_;
  std::map<std::string, std::string> files_;
};

#endif
