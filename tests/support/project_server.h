// A loopback stand-in for a BOINC project's servers, for a real client that
// runs a sandbox project: the file upload handler, the scheduler and a
// download directory, all over plain HTTP on 127.0.0.1 in a thread of the test
// process.
//
//   POST .../file_upload_handler  <get_file_size> and <file_upload> requests;
//                                 uploaded files are kept in memory by name
//   POST .../cgi                  scheduler requests: every reported result is
//                                 acknowledged (unless held) and recorded; a
//                                 job offered with offerJob() goes out in the
//                                 next reply
//   GET  .../download/NAME        the input files of offered jobs
#ifndef VANTREL_TESTS_SUPPORT_PROJECT_SERVER_H
#define VANTREL_TESTS_SUPPORT_PROJECT_SERVER_H

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A result as the client reported it to the scheduler.
struct ReportedResult {
  std::string name;
  int exitStatus = 0;
  std::string finalCpuTime;  // the texts of the request, as the client wrote them
  std::string finalElapsedTime;
};

// New work handed out by the scheduler: one work unit with one input file and
// its result with one output file (named {resultName}_0, open name "out").
struct OfferedJob {
  std::string workUnitName;
  std::string resultName;  // empty: workUnitName + "_0"
  std::string appName;
  int versionNum = 100;
  std::string commandLine;
  double seconds = 60;  // estimate: seconds x 1e9 operations
  long inputBytes = 16;
  long maxOutputBytes = 1000000;
};

class ProjectServer {
 public:
  ProjectServer();
  ~ProjectServer();
  ProjectServer(const ProjectServer&) = delete;
  ProjectServer& operator=(const ProjectServer&) = delete;

  // Listens on a free loopback port; false when no socket could be opened.
  bool start();
  void stop();

  int port() const { return port_; }
  std::string schedulerUrl() const;
  std::string uploadUrl() const;

  // The next scheduler reply carries this job (once).
  void offerJob(const OfferedJob& job);
  // Reports of this result are recorded but not acknowledged until released,
  // so the client keeps it, uploaded and ready to report.
  void holdAck(const std::string& resultName);
  // The same for every result, as on a host whose reports wait for the next
  // scheduler contact: the client reports them again and again.
  void holdAllAcks();
  void releaseAcks();

  bool hasUpload(const std::string& fileName) const;
  std::string upload(const std::string& fileName) const;
  bool hasReport(const std::string& resultName) const;
  ReportedResult report(const std::string& resultName) const;
  bool jobHandedOut() const;
  int schedulerRequests() const;

 private:
  void serve();
  void handle(int connection);
  std::string handleUpload(const std::string& body);
  std::string handleScheduler(const std::string& body);
  std::string jobXml(const OfferedJob& job) const;

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> uploads_;
  std::map<std::string, ReportedResult> reports_;
  std::map<std::string, std::string> downloads_;
  std::set<std::string> heldAcks_;
  bool holdAll_ = false;
  std::vector<OfferedJob> offered_;
  bool handedOut_ = false;
  int schedulerRequests_ = 0;
};

#endif
