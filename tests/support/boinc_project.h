// A throw-away project of BOINC's own server for tests, made and driven by
// scripts/boinc-project: private MariaDB and Apache, make_project, the
// applications installed with xadd and update_versions, the daemons of
// README.md started with bin/start. Everything lies in a scratch folder and
// is stopped (by PID) when the object goes away.
//
//   BoincProject project;                      // nothing runs yet
//   ASSERT_TRUE(project.create()) << project.log();
//   project.createWork("worker", "wu_a", "2 1000", 2);
//   ...                                        // a client attaches with attach(port)
//
// The server must have been built (scripts/build-server, into the build
// tree's boinc-server/tree, or BOINC_SERVER_TREE).
#ifndef VANTREL_TESTS_SUPPORT_BOINC_PROJECT_H
#define VANTREL_TESTS_SUPPORT_BOINC_PROJECT_H

#include <string>
#include <vector>

#include "support/scratch_dir.h"

// Whether fileName is the index-th output file of a result: the server names
// it RESULT_rRANDOM_INDEX (the random part keeps upload names unguessable).
bool isOutputFileOf(const std::string& fileName, const std::string& resultName, int index);

// The built server tree the tests use, and whether it is there.
std::string boincServerTree();
bool boincServerBuilt();

// The state of a result in the project's database (a row of `result` joined
// with its work unit); found false when no such result exists.
struct ServerResult {
  bool found = false;
  int serverState = 0;      // 5: over
  int outcome = 0;          // 1: success
  int validateState = 0;    // 1: valid, 2: invalid
  int assimilateState = 0;  // of the work unit; 2: done
  int errorMask = 0;        // of the work unit
  long long workUnitId = 0;
};

class BoincProject {
 public:
  // layout "one": one assimilator into the project's SQLite database
  // (records.sqlite in the project directory); "two": two assimilators with
  // --mod into the PostgreSQL database at recordsUrl.
  explicit BoincProject(const std::string& layout = "one", const std::string& recordsUrl = "");
  ~BoincProject();
  BoincProject(const BoincProject&) = delete;
  BoincProject& operator=(const BoincProject&) = delete;

  bool create();
  void stop();

  std::string url() const { return url_; }
  std::string projectDir() const { return dir_.file("project"); }
  std::string recordsDatabase() const { return projectDir() + "/records.sqlite"; }
  // What the last step printed on failure, and the server's logs.
  std::string log() const;

  bool createWork(const std::string& app, const std::string& workUnit,
                  const std::string& commandLine, double seconds, long inputBytes = 1000);
  bool attach(int clientPort);
  bool start();  // bin/start, as cron runs it
  // Tab-separated rows of a query on the project's database.
  std::string sql(const std::string& query);
  // The records database of layout "two" (PostgreSQL), and "|"-separated
  // rows of a query on it.
  std::string recordsUrl();
  std::string psql(const std::string& query);
  ServerResult result(const std::string& resultName);
  // The number of results the feeder has put in its job cache so far (from
  // its log): those the scheduler can send.
  int jobsReady() const;

  // The PID a daemon of bin/start recorded (pid_HOST/NAME.pid), or 0.
  int daemonPid(const std::string& name) const;
  // The path of a result's output file in the project's hashed upload
  // folder, or "".
  std::string uploadPath(const std::string& resultName, int index = 0) const;

 private:
  bool run(const std::vector<std::string>& arguments, std::string* output = nullptr);

  std::string layout_;
  std::string recordsUrl_;
  ScratchDir dir_;
  std::string url_;
  std::string lastOutput_;
  bool created_ = false;
};

#endif
