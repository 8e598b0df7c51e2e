/*
 * Turns SandboxProject values into the text of a client_state.xml, and supplies the file names on
 * which that text and the data directory must agree. All elements are appended to one stream: for
 * each project its apps, files, app versions, work units and results, then the active tasks of all
 * projects, then the platform and the client's version. The order matters because later elements
 * refer by name to earlier ones. The naming helpers are also used when the files themselves are
 * written, so changing a name there moves both sides together.
 */
#include "support/sandbox_state.h"

#include <url.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

// The defaults give "sbworker_100_x86_64-pc-linux-gnu". The plan class is not part of the name, so
// two versions that differ only in it would share one file.
std::string executableFileName(const SandboxApp& app) {
  return app.name + "_" + std::to_string(app.versionNum) + "_" + app.platform;
}

// Output files add another "_0" to this: work unit wu_a has result wu_a_0 and output file
// wu_a_0_0.
std::string resultNameOf(const SandboxJob& job) {
  return job.resultName.empty() ? job.name + "_0" : job.resultName;
}

std::vector<std::string> slotFilesOf(const SandboxProject& project, const SandboxApp& app) {
  auto found = project.slotFiles.find(app.name);
  return found == project.slotFiles.end() ? std::vector<std::string>() : found->second;
}

namespace {

// An explicit command line replaces both numbers, while seconds still sets the estimate. The
// defaults give "60 0". The stream keeps six significant digits, so 1234567 seconds would be
// written as 1.23457e+06.
std::string commandLineOf(const SandboxJob& job) {
  if (!job.commandLine.empty()) return job.commandLine;
  std::ostringstream text;
  text << job.seconds << " " << job.outputBytes;
  return text.str();
}

// The pointer refers into project.apps and is valid only while that vector is unchanged. It is
// null when no app has the name, which callers must handle.
const SandboxApp* appOf(const SandboxProject& project, const std::string& name) {
  for (const SandboxApp& app : project.apps) {
    if (app.name == name) return &app;
  }
  return nullptr;
}

}  // namespace

SandboxJob sandboxJob(const std::string& name, const std::string& appName) {
  SandboxJob job;
  job.name = name;
  job.appName = appName;
  return job;
}

std::string projectDirName(const std::string& masterUrl) {
  std::vector<char> in(masterUrl.begin(), masterUrl.end());
  // The URL function works on C strings, and a vector copied from a std::string has no terminator
  // of its own.
  in.push_back('\0');
  // Zero-filled and longer than the input, so the result is terminated when it is read back.
  std::vector<char> out(masterUrl.size() + 256, '\0');
  escape_project_url(in.data(), out.data());
  return out.data();
}

// Translates one character at a time into a new string, so the ampersands it adds are not escaped
// again. Text that is already escaped gains a second layer.
std::string xmlEscape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

namespace {

// A number as the client writes it ("%f").
std::string fixed6(double value) {
  // Six decimals, so 54 becomes 54.000000; a number too long for the buffer is cut, not written
  // past its end.
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// Returns nothing for an unknown app or an empty plan class, so callers can stream it
// unconditionally. The version and its results must carry the same class, since the client pairs
// them by it.
std::string planClassElement(const SandboxApp* app) {
  if (app == nullptr || app->planClass.empty()) return std::string();
  return "    <plan_class>" + xmlEscape(app->planClass) + "</plan_class>\n";
}

// Everything the state file says about one project, from its <project>
// element to its last <result>: the client attaches apps, files, work units
// and results to the project element read last.
void writeProjectState(std::ostringstream& x, const SandboxProject& project,
                       const std::vector<long long>& executableSizes, long long now) {
  // The two pending flags are 0 so that neither a master page fetch nor a scheduler request is due
  // at startup, and the client is told not to ask for more work.
  x << "<project>\n"
    << "    <master_url>" << xmlEscape(project.masterUrl) << "</master_url>\n"
    << "    <project_name>" << xmlEscape(project.name) << "</project_name>\n"
    << "    <user_name>sandbox</user_name>\n"
    << "    <userid>7</userid>\n"
    << "    <hostid>" << project.hostId << "</hostid>\n"
    << "    <master_url_fetch_pending>0</master_url_fetch_pending>\n"
    << "    <sched_rpc_pending>0</sched_rpc_pending>\n"
    << "    <dont_request_more_work/>\n"
    << (project.nonCpuIntensive ? "    <non_cpu_intensive/>\n" : "") << "    <scheduler_url>"
    << xmlEscape(project.schedulerUrl) << "</scheduler_url>\n"
    << "</project>\n";
  for (const SandboxApp& app : project.apps) {
    x << "<app>\n"
      << "    <name>" << xmlEscape(app.name) << "</name>\n"
      << "    <user_friendly_name>" << xmlEscape(app.userFriendlyName) << "</user_friendly_name>\n";
    const std::vector<std::string>& nci = project.nonCpuIntensiveApps;
    // This flag covers a single app; the one in the project element covers the whole project.
    if (std::find(nci.begin(), nci.end(), app.name) != nci.end()) {
      x << "    <non_cpu_intensive>1</non_cpu_intensive>\n";
    }
    x << "</app>\n";
  }
  for (size_t i = 0; i < project.apps.size(); ++i) {
    // Missing sizes become 0. Here and below, whole numbers get a literal ".000000" because
    // streaming a large double would switch to exponent form.
    long long size = i < executableSizes.size() ? executableSizes[i] : 0;
    x << "<file>\n"
      << "    <name>" << xmlEscape(executableFileName(project.apps[i])) << "</name>\n"
      << "    <nbytes>" << size << ".000000</nbytes>\n"
      << "    <max_nbytes>0.000000</max_nbytes>\n"
      << "    <status>1</status>\n"
      << "    <executable/>\n"
      << "</file>\n";
  }
  for (const SandboxApp& app : project.apps) {
    for (const std::string& file : slotFilesOf(project, app)) {
      std::error_code error;
      // On failure file_size returns the largest unsigned value, so the error is checked before
      // the size is used.
      auto size = fs::file_size(file, error);
      x << "<file>\n"
        << "    <name>" << xmlEscape(fs::path(file).filename().string()) << "</name>\n"
        << "    <nbytes>" << (error ? 0 : static_cast<long long>(size)) << ".000000</nbytes>\n"
        << "    <max_nbytes>0.000000</max_nbytes>\n"
        << "    <status>1</status>\n"
        << "</file>\n";
    }
  }
  for (const SandboxJob& job : project.jobs) {
    // The input is declared present. The output is declared present and uploaded only for state 5;
    // otherwise it has size 0 and status 0. Its limit leaves 1000000 bytes of room: with
    // outputBytes 2048 it is 1002048.
    std::string result = resultNameOf(job);
    x << "<file>\n"
      << "    <name>" << xmlEscape(job.name) << "_in</name>\n"
      << "    <nbytes>" << job.inputBytes << ".000000</nbytes>\n"
      << "    <max_nbytes>0.000000</max_nbytes>\n"
      << "    <status>1</status>\n"
      << "</file>\n"
      << "<file>\n"
      << "    <name>" << xmlEscape(result) << "_0</name>\n"
      << "    <nbytes>" << (job.resultState == 5 ? job.outputBytes : 0) << ".000000</nbytes>\n"
      << "    <max_nbytes>" << (job.outputBytes + 1000000) << ".000000</max_nbytes>\n"
      << "    <status>" << (job.resultState == 5 ? 1 : 0) << "</status>\n"
      << (job.resultState == 5 ? "    <uploaded/>\n" : "") << "    <upload_url>"
      << xmlEscape(project.uploadUrl) << "</upload_url>\n"
      << "</file>\n";
  }
  // Comes after the files, because the client looks up each file_ref among those it has already
  // read.
  for (const SandboxApp& app : project.apps) {
    x << "<app_version>\n"
      << "    <app_name>" << xmlEscape(app.name) << "</app_name>\n"
      << "    <version_num>" << app.versionNum << "</version_num>\n"
      << "    <platform>" << xmlEscape(app.platform) << "</platform>\n"
      << "    <avg_ncpus>" << app.avgNcpus << "</avg_ncpus>\n"
      << planClassElement(&app) << "    <flops>1000000000.000000</flops>\n"
      << "    <file_ref>\n"
      << "        <file_name>" << xmlEscape(executableFileName(app)) << "</file_name>\n"
      << "        <main_program/>\n"
      << "    </file_ref>\n";
    for (const std::string& file : slotFilesOf(project, app)) {
      std::string name = fs::path(file).filename().string();
      x << "    <file_ref>\n"
        << "        <file_name>" << xmlEscape(name) << "</file_name>\n"
        << "        <open_name>" << xmlEscape(name) << "</open_name>\n"
        << "        <copy_file/>\n"
        << "    </file_ref>\n";
    }
    x << "</app_version>\n";
  }
  // The client's flops stay at 1e9 without benchmarks: the estimate is
  // seconds x 1e9 operations.
  for (const SandboxJob& job : project.jobs) {
    // A job naming an unknown app still gets a work unit and a result, with version 100 and the
    // default platform.
    const SandboxApp* app = appOf(project, job.appName);
    int versionNum = app != nullptr ? app->versionNum : 100;
    std::string platform = app != nullptr ? app->platform : "x86_64-pc-linux-gnu";
    // 60 seconds give an estimate of 60000000000, cast to an integer to avoid exponent form. The
    // operations bound of 1e15 allows a million seconds at 1e9 per second, so a slow test task
    // does not reach it.
    x << "<workunit>\n"
      << "    <name>" << xmlEscape(job.name) << "</name>\n"
      << "    <app_name>" << xmlEscape(job.appName) << "</app_name>\n"
      << "    <version_num>" << versionNum << "</version_num>\n"
      << "    <rsc_fpops_est>" << static_cast<long long>(job.seconds * 1e9)
      << ".000000</rsc_fpops_est>\n"
      << "    <rsc_fpops_bound>1000000000000000.000000</rsc_fpops_bound>\n"
      << "    <rsc_memory_bound>100000000.000000</rsc_memory_bound>\n"
      << "    <rsc_disk_bound>1000000000.000000</rsc_disk_bound>\n"
      << "    <command_line>" << xmlEscape(commandLineOf(job)) << "</command_line>\n"
      << "    <file_ref>\n"
      << "        <file_name>" << xmlEscape(job.name) << "_in</file_name>\n"
      << "        <open_name>in</open_name>\n"
      << "    </file_ref>\n"
      << "</workunit>\n";
    // States other than 2 are finished. They are ready to report and carry made-up times: for 60
    // seconds, 54 of CPU and 60 elapsed. Only state 3 has a nonzero exit status.
    bool done = job.resultState != 2;
    x << "<result>\n"
      << "    <name>" << xmlEscape(resultNameOf(job)) << "</name>\n"
      << "    <final_cpu_time>" << fixed6(done ? job.seconds * 0.9 : 0.0) << "</final_cpu_time>\n"
      << "    <final_elapsed_time>" << fixed6(done ? job.seconds : 0.0) << "</final_elapsed_time>\n"
      << "    <exit_status>" << (job.resultState == 3 ? 1 : 0) << "</exit_status>\n"
      << "    <state>" << job.resultState << "</state>\n"
      << (done ? "    <ready_to_report/>\n" : "") << "    <platform>" << xmlEscape(platform)
      << "</platform>\n"
      << "    <version_num>" << versionNum << "</version_num>\n"
      << planClassElement(app) << "    <wu_name>" << xmlEscape(job.name) << "</wu_name>\n"
      << "    <report_deadline>" << now + 7 * 86400 << ".000000</report_deadline>\n"
      << "    <received_time>" << now << ".000000</received_time>\n"
      << (job.suspended ? "    <suspended_via_gui/>\n" : "") << "    <file_ref>\n"
      << "        <file_name>" << xmlEscape(resultNameOf(job)) << "_0</file_name>\n"
      << "        <open_name>out</open_name>\n"
      << "    </file_ref>\n"
      << "</result>\n";
  }
}

// Started jobs as tasks the client ran before and preempted; after every
// project, since each names its project and result.
void writeActiveTasks(std::ostringstream& x, const std::vector<SandboxProject>& projects) {
  // The enclosing element is opened by the first task found and closed only if opened, so it is
  // absent when no job was started.
  bool any = false;
  for (const SandboxProject& project : projects) {
    for (const SandboxJob& job : project.jobs) {
      // A finished result never gets an active task, even if its job is marked started.
      if (!job.started || job.resultState != 2) continue;
      const SandboxApp* app = appOf(project, job.appName);
      if (!any) x << "<active_task_set>\n";
      any = true;
      // The checkpoint claims a tenth of the work: for 60 seconds, 6 of CPU, 7.2 elapsed and a
      // fraction of 0.1.
      x << "<active_task>\n"
        << "    <project_master_url>" << xmlEscape(project.masterUrl) << "</project_master_url>\n"
        << "    <result_name>" << xmlEscape(resultNameOf(job)) << "</result_name>\n"
        << "    <active_task_state>0</active_task_state>\n"
        << "    <app_version_num>" << (app != nullptr ? app->versionNum : 100)
        << "</app_version_num>\n"
        << "    <slot>" << job.startedSlot << "</slot>\n"
        << "    <checkpoint_cpu_time>" << fixed6(job.seconds * 0.1) << "</checkpoint_cpu_time>\n"
        << "    <checkpoint_elapsed_time>" << fixed6(job.seconds * 0.12)
        << "</checkpoint_elapsed_time>\n"
        << "    <fraction_done>0.100000</fraction_done>\n"
        << "</active_task>\n";
    }
  }
  if (any) x << "</active_task_set>\n";
}

}  // namespace

std::string sandboxClientState(const std::vector<SandboxProject>& projects,
                               const std::vector<std::vector<long long>>& executableSizes) {
  // The file carries the installed client's own version, so that the client does not take it for
  // the state of a different one. If the version could not be read, zeros are written.
  ClientVersion version = installedClientVersion();
  // Read once, so every result in the file has the same received time and a deadline exactly
  // 604800 seconds later.
  long long now = static_cast<long long>(::time(nullptr));
  std::ostringstream x;
  x << "<client_state>\n";
  for (size_t i = 0; i < projects.size(); ++i) {
    writeProjectState(x, projects[i],
                      i < executableSizes.size() ? executableSizes[i] : std::vector<long long>(),
                      now);
  }
  writeActiveTasks(x, projects);
  x << "<platform_name>x86_64-pc-linux-gnu</platform_name>\n"
    << "<core_client_major_version>" << version.major << "</core_client_major_version>\n"
    << "<core_client_minor_version>" << version.minor << "</core_client_minor_version>\n"
    << "<core_client_release>" << version.release << "</core_client_release>\n"
    << "</client_state>\n";
  return x.str();
}

std::string sandboxClientState(const SandboxProject& project,
                               const std::vector<long long>& executableSizes) {
  // The sizes are wrapped as the single row belonging to project 0.
  return sandboxClientState(std::vector<SandboxProject>{project}, {executableSizes});
}
