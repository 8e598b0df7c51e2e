// A BOINC project's folders as its validator and assimilator daemons see
// them, and the commands those daemons build from a config.xml line, as
// server releases 1.4 and 1.6 build them (sched/script_validator.cpp,
// sched/script_assimilator.cpp and split() of lib/str_util.cpp).
#ifndef VANTREL_TESTS_RECORDS_DAEMON_HARNESS_H
#define VANTREL_TESTS_RECORDS_DAEMON_HARNESS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records_test_support.h"

// One <daemon> of config.xml.
struct DaemonLine {
  std::string program;  // script_validator or script_assimilator
  std::string script;   // the text of --init_script or --script
  std::string mod;      // "N I" of --mod, or ""
  std::string output;   // <output>, or ""
  std::string pidFile;  // <pid_file>, or ""
};

// The <daemon> elements of the xml block that follows "<!-- daemons: NAME -->"
// in the README.
std::vector<DaemonLine> readmeDaemons(const std::string& name);

enum class ServerRelease { k1_4, k1_6 };
const char* releaseName(ServerRelease release);

// What the daemons run for a script text.
std::string validatorCommand(ServerRelease release, const std::string& script,
                             const std::vector<std::string>& paths);
std::string assimilatorCommand(ServerRelease release, const std::string& script, int64_t wuId,
                               const std::vector<std::string>& paths);
// A work unit without a canonical result.
std::string assimilatorErrorCommand(ServerRelease release, const std::string& script, int errorMask,
                                    const std::string& wuName, int64_t wuId, int batch);

// A throw-away project: bin/ holding the release bundle's project-side
// programs, tmp_HOST/ (where the daemons run their programs) and upload/.
struct Project {
  Project();
  ScratchDir scratch;
  std::string root;
  // Writes upload/HASH/RESULTNAME_INDEX and returns its absolute path.
  std::string upload(const std::string& resultName, int index, const std::string& content) const;
  void configure(const std::string& text) const;  // vantrel-records.conf
  std::string database() const { return root + "/records.sqlite"; }
  // Runs command as the daemons do: /bin/sh -c from tmp_HOST, PROJECT/bin
  // first in PATH, with the test's environment without
  // VANTREL_RECORDS_DATABASE, plus environment. Returns the exit status;
  // standardError receives what it wrote there.
  int run(const std::string& command, const std::map<std::string, std::string>& environment = {},
          std::string* standardError = nullptr) const;
};

#endif
