#include "daemon_harness.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string between(const std::string& text, const std::string& open, const std::string& close) {
  size_t start = text.find(open);
  if (start == std::string::npos) return "";
  start += open.size();
  size_t end = text.find(close, start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

// The quoted text after option in a command line, or "".
std::string quotedOption(const std::string& command, const std::string& option) {
  return between(command, option + " \"", "\"");
}

std::string wordsAfter(const std::string& command, const std::string& option, int count) {
  size_t at = command.find(option + " ");
  if (at == std::string::npos) return "";
  std::istringstream in(command.substr(at + option.size()));
  std::string words, word;
  for (int i = 0; i < count && in >> word; ++i) words += (i ? " " : "") + word;
  return words;
}

// lib/str_util.cpp's split(): the 1.6 releases keep the delimiter on every
// word, the 1.4 releases do not.
std::vector<std::string> split(ServerRelease release, const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ' ')) {
    words.push_back(release == ServerRelease::k1_6 ? item + ' ' : item);
  }
  return words;
}

std::string paths(const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& file : files) text += " " + file;
  return text;
}

}  // namespace

std::vector<DaemonLine> readmeDaemons(const std::string& name) {
  std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/README.md");
  std::stringstream whole;
  whole << in.rdbuf();
  std::string block = between(whole.str(), "<!-- daemons: " + name + " -->", "\n```\n");
  std::vector<DaemonLine> daemons;
  for (size_t at = block.find("<daemon>"); at != std::string::npos;
       at = block.find("<daemon>", at + 1)) {
    std::string daemon = between(block.substr(at), "<daemon>", "</daemon>");
    std::string command = between(daemon, "<cmd>", "</cmd>");
    DaemonLine line;
    line.program = command.substr(0, command.find(' '));
    line.script =
        quotedOption(command, line.program == "script_validator" ? "--init_script" : "--script");
    line.mod = wordsAfter(command, "--mod", 2);
    line.output = between(daemon, "<output>", "</output>");
    line.pidFile = between(daemon, "<pid_file>", "</pid_file>");
    daemons.push_back(line);
  }
  return daemons;
}

const char* releaseName(ServerRelease release) {
  return release == ServerRelease::k1_4 ? "1.4" : "1.6";
}

std::string validatorCommand(ServerRelease release, const std::string& script,
                             const std::vector<std::string>& files) {
  std::vector<std::string> args = split(release, script);
  if (args.size() == 1) args.push_back("files");
  std::string command = "../bin/" + args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "files") command += paths(files);
    if (args[i] == "runtime") command += " 3600.000000";
    if (args[i] == "result_id") command += " 1234";
  }
  return command;
}

std::string assimilatorCommand(ServerRelease release, const std::string& script, int64_t wuId,
                               const std::vector<std::string>& files) {
  std::vector<std::string> args = split(release, script);
  if (args.size() == 1) {
    args.push_back("wu_id");
    args.push_back("files");
  }
  std::string command = "../bin/" + args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "files") command += paths(files);
    if (args[i] == "wu_id") command += " " + std::to_string(wuId);
  }
  return command;
}

std::string assimilatorErrorCommand(ServerRelease release, const std::string& script, int errorMask,
                                    const std::string& wuName, int64_t wuId, int batch) {
  std::string command =
      "../bin/" + split(release, script)[0] + " --error " + std::to_string(errorMask);
  if (release == ServerRelease::k1_4) return command + " " + std::to_string(wuId);
  return command + " " + wuName + " " + std::to_string(wuId) + " " + std::to_string(batch);
}

Project::Project() : root(scratch.path()) {
  fs::create_directories(root + "/bin");
  fs::create_directories(root + "/tmp_host");
  fs::create_directories(root + "/upload");
  // The administrator's step: the bundle's project-side programs into bin/.
  for (const fs::directory_entry& entry : fs::directory_iterator(VANTREL_BUNDLE_BIN)) {
    fs::copy_file(entry.path(), root + "/bin/" + entry.path().filename().string());
    fs::permissions(root + "/bin/" + entry.path().filename().string(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
}

std::string Project::upload(const std::string& resultName, int index,
                            const std::string& content) const {
  // The fan-out folder's name does not matter to the programs.
  std::string folder = root + "/upload/" + std::to_string(resultName.size() % 1024);
  fs::create_directories(folder);
  std::string path = folder + "/" + resultName + "_" + std::to_string(index);
  writeFile(path, content);
  return path;
}

void Project::configure(const std::string& text) const {
  writeFile(root + "/vantrel-records.conf", text);
}

int Project::run(const std::string& command, const std::map<std::string, std::string>& environment,
                 std::string* standardError) const {
  ChildOptions options;
  options.workingDirectory = root + "/tmp_host";
  options.errorFile = root + "/stderr.txt";
  options.removedVariables = {"VANTREL_RECORDS_DATABASE"};
  options.environment = environment;
  const char* path = getenv("PATH");
  options.environment["PATH"] = root + "/bin:" + (path ? path : "/usr/bin:/bin");
  int status = waitChildUsage(startChild("/bin/sh", {"-c", command}, options), 120);
  if (standardError != nullptr) *standardError = readFile(options.errorFile);
  return status;
}
