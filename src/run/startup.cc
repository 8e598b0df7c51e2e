#include "run/startup.h"

#include <boinc_api.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/processor_clock.h"
#include "output/log.h"
#include "output/result_writer.h"
#include "platform/platform.h"
#include "run/cycle_loop.h"
#include "run/final_phase.h"
#include "run/parameters.h"
#include "run/resumption.h"

namespace {

[[noreturn]] void failResultOpen(int code, int openErrno) {
  logLine("%s output open failed:\n", logPrefix());
  logLine("%s resolved name %s, retval %s\n", logPrefix(), runParams().resultPath,
          std::strerror(code));
  logLine("open: %s\n", std::strerror(openErrno));
  std::exit(1);
}

}  // namespace

std::string clientDataDirectory() {
  std::string workingDirectory;
  int code = platform::currentDirectory(&workingDirectory);
  if (code == 0) return findDataDirectory(workingDirectory);
  logLine("%s Erreur repertoire de travail: %s\n", logPrefix(), std::strerror(code));
  return "../..";
}

void writeHeaderRecords() {
  // The prefix is taken just before the measurement, as the line stamps it.
  const char* prefix = logPrefix();
  int mhz = measureProcessorClock();
  resultRecord<format::Method>(prefix, mhz);
  resultRecord<format::LongueurWu>(runParams().cycleCount * runParams().cycleLength);
  resultRecord<format::CreditCycle>(runParams().creditPerCycle, runParams().cycleCount);
}

void runTask(int argc, char** argv) {
  // Without the socket layer every request fails and says so; the run goes on
  // as it does when the client cannot be reached.
  int socketCode = platform::socketStartup();
  if (socketCode != 0) logLine("%s socket startup failed %d\n", logPrefix(), socketCode);
  runParams() = RunParameters();
  parseOptions(argc, argv, runParams());
  logLine("%s initialisation\n", logPrefix());

  int code = boinc_init();
  if (code != 0) {
    logLine("%s boinc_init returned %d\n", logPrefix(), code);
    std::exit(code);
  }

  if (!runParams().testMode) {
    boinc_get_init_data(runParams().initData);
    runParams().clientDataDir = clientDataDirectory();
  }

  platform::resolveFileName("out", runParams().resultPath, sizeof runParams().resultPath);
  platform::resolveFileName("checkpoint", runParams().checkpointPath,
                            sizeof runParams().checkpointPath);

  runParams().cacheFilePath =
      runParams().testMode
          ? std::string("cache")
          : projectCachePath(runParams().initData.project_dir, runParams().resultPath);

  // Binary, like the cache: read as written on every system.
  FILE* checkpoint = platform::openFile(runParams().checkpointPath, "rb");
  if (checkpoint != nullptr) {
    code = resultWriterOpen(resultFile(), runParams().resultPath, "ab");
    int openErrno = errno;
    // The checkpoint is read even when the result file failed, as the resumed
    // task's members must be restored before anything else looks at them.
    restoreCheckpoint(checkpoint);
    platform::closeFile(checkpoint);
    if (code != 0) failResultOpen(code, openErrno);
  } else {
    code = resultWriterOpen(resultFile(), runParams().resultPath, "wb");
    if (code != 0) failResultOpen(code, errno);
  }

  restoreCache();
  writeHeaderRecords();
  resultFlush();

  if (!settle()) runCycleLoop();
  runFinalPhase();
}
