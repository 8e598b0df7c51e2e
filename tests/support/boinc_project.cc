/*
 * Drives a BOINC server project for the tests by running the boinc-project script through the
 * shell, one subcommand per operation. Every command goes through run(), which either hands the
 * script's standard output to the caller or keeps the whole output in lastOutput_, where log()
 * finds it. create() comes first: it makes the project and takes its URL from that output, and
 * from then on stop() or the destructor has something to stop. Logs, process ids and uploaded
 * files are read straight from the project's directories, without the script.
 */
#include "support/boinc_project.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Nothing is special to the shell inside single quotes except the quote itself. That one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string scriptPath() { return std::string(VANTREL_SOURCE_DIR) + "/scripts/boinc-project"; }

// The build's release bundle (apps/ and bin/), beside the tests' folder.
std::string bundleRoot() { return std::string(VANTREL_TEST_BINARY_DIR) + "/../bundle"; }

}  // namespace

// Matches the result name, "_r", some digits, "_" and the index. For result wu_0 and index 1,
// "wu_0_r123_1" fits, with 123 in the middle. The size check demands at least one character there,
// so the prefix and suffix cannot overlap and the substr below stays in range.
bool isOutputFileOf(const std::string& fileName, const std::string& resultName, int index) {
  std::string prefix = resultName + "_r";
  std::string suffix = "_" + std::to_string(index);
  if (fileName.size() <= prefix.size() + suffix.size() || fileName.rfind(prefix, 0) != 0 ||
      fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  std::string random =
      fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  return random.find_first_not_of("0123456789") == std::string::npos;
}

// An empty variable counts as unset and gives the default beside the tests' folder.
std::string boincServerTree() {
  const char* tree = std::getenv("BOINC_SERVER_TREE");
  return tree != nullptr && *tree != '\0'
             ? tree
             : std::string(VANTREL_TEST_BINARY_DIR) + "/../boinc-server/tree";
}

bool boincServerBuilt() { return fs::exists(boincServerTree() + "/sched/cgi"); }

BoincProject::BoincProject(const std::string& layout, const std::string& recordsUrl)
    : layout_(layout), recordsUrl_(recordsUrl) {}

BoincProject::~BoincProject() { stop(); }

bool BoincProject::run(const std::vector<std::string>& arguments, std::string* output) {
  // Assignments in front of a command set the variables for that command only, so the environment
  // of the test process stays unchanged.
  std::string command = "BOINC_SERVER_TREE=" + shellQuoted(boincServerTree()) +
                        " VANTREL_BUNDLE_DIR=" + shellQuoted(bundleRoot()) +
                        " SANDBOX_WORKER_EXE=" + shellQuoted(SANDBOX_WORKER_EXE) +
                        " VANTREL_RECORDS_URL=" + shellQuoted(recordsUrl_) + " " +
                        shellQuoted(scriptPath());
  for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
  // A caller that wants the output gets standard output alone, so messages cannot mix with a
  // query's answer. Otherwise both streams are kept, for log().
  command += output != nullptr ? " 2>/dev/null" : " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string text;
  char buffer[4096];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
  // The output has been read to its end by now, so the script cannot be stuck on a full pipe while
  // pclose waits for it.
  int status = ::pclose(pipe);
  if (output != nullptr) {
    *output = text;
  } else {
    lastOutput_ = text;
  }
  return status == 0;
}

bool BoincProject::create() {
  // Set before the script runs, so a creation that fails halfway is still stopped.
  created_ = true;
  if (!run({"create", dir_.path(), layout_})) return false;
  std::istringstream lines(lastOutput_);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("http://", 0) == 0) url_ = line;
  }
  return !url_.empty();
}

void BoincProject::stop() {
  if (!created_) return;
  std::string ignored;
  // Passing a string keeps lastOutput_ as it was, so log() can still show the command that failed
  // before the stop.
  run({"stop", dir_.path()}, &ignored);
  created_ = false;
}

std::string BoincProject::log() const {
  std::string text = lastOutput_;
  for (const char* name : {"make_project.log", "xadd.log", "update_versions.log", "start.log",
                           "httpd/error.log", "run/httpd/error.log"}) {
    std::string content = readFile(dir_.file(name));
    if (!content.empty()) text += "\n== " + std::string(name) + "\n" + content;
  }
  // With an error code, a directory that cannot be opened gives an empty loop instead of an
  // exception. The log is wanted most when the project is incomplete.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(projectDir(), error)) {
    if (entry.path().filename().string().rfind("log_", 0) != 0) continue;
    for (const auto& file : fs::directory_iterator(entry.path(), error)) {
      std::string content = readFile(file.path().string());
      // Keeps the last 4000 bytes, where the latest messages stand.
      if (content.size() > 4000) content = "..." + content.substr(content.size() - 4000);
      text += "\n== " + file.path().filename().string() + "\n" + content;
    }
  }
  return text;
}

bool BoincProject::createWork(const std::string& app, const std::string& workUnit,
                              const std::string& commandLine, double seconds, long inputBytes) {
  return run({"work", dir_.path(), app, workUnit, commandLine, std::to_string(seconds),
              std::to_string(inputBytes)});
}

bool BoincProject::attach(int clientPort) {
  return run({"attach", dir_.path(), std::to_string(clientPort)});
}

bool BoincProject::start() { return run({"start", dir_.path()}); }

std::string BoincProject::sql(const std::string& query) {
  std::string output;
  run({"sql", dir_.path(), query}, &output);
  return output;
}

std::string BoincProject::recordsUrl() {
  std::string output;
  run({"records-url", dir_.path()}, &output);
  return output;
}

std::string BoincProject::psql(const std::string& query) {
  std::string output;
  run({"psql", dir_.path(), query}, &output);
  return output;
}

ServerResult BoincProject::result(const std::string& resultName) {
  ServerResult state;
  // Result names come from the tests themselves; quotes are refused anyway.
  if (resultName.find_first_of("'\\") != std::string::npos) return state;
  std::string row =
      sql("SELECT r.server_state, r.outcome, r.validate_state, w.assimilate_state, w.error_mask, "
          "w.id FROM result r JOIN workunit w ON w.id = r.workunitid WHERE r.name = '" +
          resultName + "'");
  std::istringstream fields(row);
  // All six values must be read before found is set. An empty answer, as for an unknown name,
  // fails at the first one.
  if (fields >> state.serverState >> state.outcome >> state.validateState >>
      state.assimilateState >> state.errorMask >> state.workUnitId) {
    state.found = true;
  }
  return state;
}

// The digits in the middle of the name are not known to the caller, so the upload tree is searched
// and the first match returned, or an empty string if there is none.
std::string BoincProject::uploadPath(const std::string& resultName, int index) const {
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(projectDir() + "/upload", error)) {
    if (isOutputFileOf(entry.path().filename().string(), resultName, index)) {
      return entry.path().string();
    }
  }
  return "";
}

// Takes the first non-empty file of that name in a directory beginning with "pid_". 0 means that
// none was found.
int BoincProject::daemonPid(const std::string& name) const {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(projectDir(), error)) {
    if (entry.path().filename().string().rfind("pid_", 0) != 0) continue;
    std::string text = readFile(entry.path().string() + "/" + name + ".pid");
    if (!text.empty()) return std::atoi(text.c_str());
  }
  return 0;
}

// Counts each "adding result" in the feeder's logs, so the number is a total over what the logs
// hold.
int BoincProject::jobsReady() const {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(projectDir(), error)) {
    if (entry.path().filename().string().rfind("log_", 0) != 0) continue;
    std::string log = readFile(entry.path().string() + "/feeder.log");
    for (size_t at = log.find("adding result"); at != std::string::npos;
         at = log.find("adding result", at + 1)) {
      ++count;
    }
  }
  return count;
}
