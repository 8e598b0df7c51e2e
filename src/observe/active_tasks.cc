/*
 * Runs one pass over the client's active results and turns each into records, series and load
 * figures. A result seen for the first time is identified and its descriptor stored in resultMap;
 * later passes reuse that descriptor and only watch for changed resources. Executing results then
 * add to cpuLoadSum and activeTaskList, register their project, gain run time and are sampled when
 * a reading is due. The maps in collectionState and resourcesMap carry this knowledge from cycle
 * to cycle, keyed by the result name or by name and descriptor.
 */
#include "observe/active_tasks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/client_link.h"
#include "client/client_state.h"
#include "observe/active_project.h"
#include "observe/app_download_size.h"
#include "observe/directories.h"
#include "observe/input_size.h"
#include "observe/names.h"
#include "output/log.h"
#include "output/numbers.h"
#include "output/result_writer.h"
#include "state/collection_state.h"
#include "state/process.h"

namespace {

// nextResult gives up on one result only; stopVisit ends the loop over the remaining ones, used
// when the client state cannot be loaded.
enum class Visit { nextResult, stopVisit };
enum class Identification { identified, skipped, stopVisit };

// The client leaves resources empty for a plain one-CPU task; a task that
// hardly uses the processor is counted as a hundredth of one.
std::string resourcesText(const RESULT& result) {
  // The client's own text wins, then the plan class; the project lookup comes last. Its answer is
  // read from nonCpuIntensive, so the call must stay directly before that read.
  if (result.resources[0] != '\0') return result.resources;
  if (std::strcmp(result.plan_class, "nci") == 0) return "0.01 CPUs";
  lookupNonCpuIntensive(result.project_url);
  return nonCpuIntensive ? "0.01 CPUs" : "1 CPUs";
}

void writeResources(const std::string& name, const std::string& descriptor,
                    const std::string& resources) {
  resultRecord<format::Resources>(collectionState.cycleStartTime, name, descriptor, resources);
}

// A series is the result's descriptor followed by its samples, ";"-separated.
void appendSample(TextMap& series, const std::string& name, const std::string& descriptor,
                  const std::string& sample) {
  // Samples "120" and "130" for a new name give "descriptor;120" and then "descriptor;120;130";
  // the descriptor is written only once, at the head.
  auto existing = series.find(name);
  if (existing != series.end()) {
    existing->second += ";" + sample;
  } else {
    series[name] = descriptor + ";" + sample;
  }
}

// The processor count at the head of a resources text ("0.5 CPUs" -> 0.5).
double leadingCpuCount(const std::string& resources) {
  // For "0.01 CPUs" the length is 4 and the result 0.01. A text made up of digits alone gives
  // npos, and substr then takes all of it; a text with no leading number counts as 0.
  std::string::size_type length = resources.find_first_not_of("0123456789.");
  std::string prefix = resources.substr(0, length);
  return prefix.empty() ? 0.0 : std::strtod(prefix.c_str(), nullptr);
}

// First sighting: project, application, directory, input size, platform and
// deadlines. A failure before the descriptor is stored leaves the result
// unidentified, so the next cycle tries again from the start.
Identification identifyResult(const RESULT& result, std::string& projectName,
                              std::string& descriptor) {
  CollectionState& state = collectionState;
  const std::string name = result.name;
  const std::string url = result.project_url;

  // Stops the whole pass instead of skipping one result, because every named result needs the
  // client state.
  if (!loadClientState()) return Identification::stopVisit;
  if (!findProjectName(url, projectName)) {
    logLine("%s Erreur assignation project_name (node result) - project_url: %s\n", logPrefix(),
            url.c_str());
    return Identification::skipped;
  }

  std::string appName;
  lookupAppName(result.wu_name, appName);
  std::string friendlyName;
  if (!findUserFriendlyName(appName, friendlyName)) {
    logLine("%s Erreur assignation user_friendly_name (node app) - app_name: %s\n", logPrefix(),
            appName.c_str());
    return Identification::skipped;
  }
  const std::string kind = projectName + ";" + appName + "|" + friendlyName;

  std::string directory = projectDirectory(url);
  // Must be stored before recordAppDownloadSize runs below: it finds the directory in dirMap by
  // result name and counts a size of 0 without it.
  state.dirMap[name] = directory;
  state.nbFileResultMap[name] = 0;

  // Over RPC the client does not tell which files a work unit uses.
  if (stateFromFile()) {
    double total = 0;
    if (measureInputSize(result.wu_name, directory, total)) {
      state.downloadMap[name] = kind + ";" + decimalText(total) + ";";
    }
  }

  std::string versionText = std::to_string(result.version_num);
  // Application "app" in version 712 gives "app_712". A hit spares both the version lookup and the
  // download size for further results of the same version.
  std::string platformKey = appName + "_" + versionText;
  std::string platformName;
  auto knownPlatform = state.platformMap.find(platformKey);
  if (knownPlatform != state.platformMap.end()) {
    platformName = knownPlatform->second;
  } else {
    lookupAppVersion(appName, result.version_num, platformName);
    // The application's files are listed only in client_state.xml.
    if (stateFromFile()) recordAppDownloadSize(appName, versionText, name, projectName);
    if (platformName.empty()) {
      logLine(
          "%s Erreur assignation platform (node app_version) - app_name: %s - version_num: %s\n",
          logPrefix(), appName.c_str(), versionText.c_str());
      return Identification::skipped;
    }
    // Only a platform that was found is cached, so a failed lookup is repeated at the next
    // attempt.
    state.platformMap[platformKey] = platformName;
  }

  // The deadline entry doubles as a marker: the new-work count and the Delai record happen once
  // per result name, even if identification runs again.
  if (state.delaiMap.count(name) == 0) {
    std::string deadlineText = integerText(result.report_deadline);
    std::string receivedText = integerText(result.received_time);
    // Work counts as new only when it was received after lastNewWu.
    if (static_cast<double>(state.lastNewWu) < result.received_time) ++state.newWuMap[kind];
    state.delaiMap[name] = receivedText + ";" + deadlineText;
    resultRecord<format::Delai>(state.cycleStartTime, projectName,
                                format::AppName{appName, state.appMap[appName]},
                                format::Digits{receivedText}, format::Digits{deadlineText});
  }

  // Five fields joined by ";": processor model, project, application with its friendly name after
  // "|", platform and plan class. The last may be empty.
  descriptor = processorModel + ";" + kind + ";" + platformName + ";" + result.plan_class;
  // From here on visitResult takes its known branch for this name, so this must stay below every
  // return that skips the result.
  state.resultMap[name] = descriptor;

  const std::string runKey = name + ";" + descriptor;
  std::string resources = resourcesText(result);
  if (resourcesMap.count(runKey) == 0) resourcesMap[runKey] = resources;
  writeResources(name, descriptor, resources);
  // Starts at 0, so a result that has not executed yet already has an entry.
  state.runMap[runKey] = 0;
  return Identification::identified;
}

// Memory, CPU time and slot occupation, about a thousand readings over the
// task's estimated life; the first in the cycle it is first seen executing.
void sampleExecutingTask(const RESULT& result, const std::string& descriptor,
                         const std::string& slotText) {
  CollectionState& state = collectionState;
  const std::string name = result.name;
  if (state.ecartReleveMap.count(name) == 0) {
    // The gap is fixed at first sight: 2,000 s elapsed and 8,000 s remaining give 10 s between
    // readings. A due time of 0 lets the first reading through at once.
    state.ecartReleveMap[name] = (result.elapsed_time + result.estimated_cpu_time_remaining) / 1000;
    state.prochainReleveMap[name] = 0;
  }
  double& nextReading = state.prochainReleveMap[name];
  if (static_cast<double>(currentTime) <= nextReading) return;
  // Counted from now, not from the missed due time, so a late cycle takes one reading and does not
  // catch up on the others.
  nextReading = static_cast<double>(currentTime) + state.ecartReleveMap[name];

  std::string kib;
  // A slot whose size cannot be read only leaves a gap in this series; memory and CPU time are
  // still sampled.
  if (slotDirectorySize(slotText, kib)) appendSample(state.occupationMap, name, descriptor, kib);

  appendSample(state.consoMap, name, descriptor, integerText(result.working_set_size_smoothed));

  // CPU-time readings are attributed to a processor model, so the series waits
  // until the host stage has one.
  std::string cpu =
      integerText(result.current_cpu_time) + "|" + integerText(result.checkpoint_cpu_time);
  auto check = state.checkMap.find(name);
  if (check != state.checkMap.end()) {
    check->second += ";" + cpu;
  } else if (!processorModel.empty()) {
    state.checkMap[name] = descriptor + ";" + cpu;
  }
}

// Takes one result through identification or refresh, then, if it is executing, through load,
// project, run time and sampling. The descriptor must be set before the executing part, since
// runKey is built from it.
Visit visitResult(const RESULT& result) {
  CollectionState& state = collectionState;
  const std::string name = result.name;
  const std::string url = result.project_url;
  std::string projectName;
  std::string descriptor;

  // Every series, the output files and the accounting are keyed by the name:
  // a result without one would merge with any other nameless result.
  if (name.empty()) {
    logLine("%s Erreur assignation name (node result) - wu_name: %s\n", logPrefix(),
            result.wu_name);
    return Visit::nextResult;
  }

  auto known = state.resultMap.find(name);
  if (known != state.resultMap.end()) {
    if (!loadClientState()) return Visit::stopVisit;
    if (!findProjectName(url, projectName)) {
      logLine("%s Erreur assignation project_name (node result)\n", logPrefix());
      return Visit::nextResult;
    }
    // The stored descriptor is reused, not rebuilt: it is part of runKey, and a processor model
    // that changed since would split the run time over two keys.
    descriptor = known->second;
    const std::string runKey = name + ";" + descriptor;
    std::string resources = resourcesText(result);
    auto stored = resourcesMap.find(runKey);
    // A record is written only when the text differs from the last one, so unchanged resources add
    // nothing to the result file.
    if (stored == resourcesMap.end() || stored->second != resources) {
      resourcesMap[runKey] = resources;
      writeResources(name, descriptor, resources);
    }
  } else {
    switch (identifyResult(result, projectName, descriptor)) {
      case Identification::identified:
        break;
      case Identification::skipped:
        return Visit::nextResult;
      case Identification::stopVisit:
        return Visit::stopVisit;
    }
  }

  // Results turned away here or by the task state below keep their identification and resources,
  // but add no load, run time or samples.
  if (result.state != 2 || result.suspended_via_gui || result.project_suspended_via_gui ||
      !result.active_task) {
    return Visit::nextResult;
  }
  const std::string slotText = std::to_string(result.slot);
  if (result.active_task_state != 1) return Visit::nextResult;

  const std::string runKey = name + ";" + descriptor;
  auto resources = resourcesMap.find(runKey);
  if (resources != resourcesMap.end()) {
    cpuLoadSum += leadingCpuCount(resources->second);
    activeTaskList.push_back(descriptor + ";" + resources->second);
  } else {
    activeTaskList.push_back(descriptor);
  }

  // Comes before the run time and the samples: if the client state cannot be loaded, neither is
  // added for this result in this cycle.
  if (!registerActiveProject(projectName, url)) return Visit::stopVisit;
  // Each pass that finds the task executing adds correctionFactor, not a plain 1.
  state.runMap[runKey] += correctionFactor;
  sampleExecutingTask(result, descriptor, slotText);
  return Visit::nextResult;
}

}  // namespace

bool sampleActiveTasks() {
  beginClientStatePass();
  if (fetchActiveResults() != 0) {
    logLine("%s Erreur reception active_result\n", logPrefix());
    return false;
  }
  // Reset only after a successful request; a failed one leaves the list and load of the previous
  // pass in place.
  activeTaskList.clear();
  cpuLoadSum = 0.0;

  for (const RESULT* result : activeResults.results) {
    // An early stop still returns true: false is kept for a failed request.
    if (visitResult(*result) == Visit::stopVisit) break;
  }
  return true;
}
