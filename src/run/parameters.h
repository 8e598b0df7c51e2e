// Run parameters and start-up values, process-wide, set once at start-up.
// Only cycleCount may be raised later (the end-of-run and start-up checks).
#ifndef VANTREL_RUN_PARAMETERS_H
#define VANTREL_RUN_PARAMETERS_H

#include <app_ipc.h>

#include <string>

struct RunParameters {
  int guiRpcPort = 31416;  // 0 also means 31416
  int cycleLength = 60;    // seconds between two cycle starts
  int cycleCount = 180;
  double creditPerCycle = 7.0;
  bool testMode = false;

  std::string clientDataDir;  // the client's data directory, "/" separators
  APP_INIT_DATA initData;     // empty in test mode
  std::string cacheFilePath;  // "<project dir>/cache", or "cache" in test mode

  char resultPath[512] = "";      // physical path of "out"
  char checkpointPath[512] = "";  // physical path of "checkpoint"
};

extern RunParameters runParams;

// Reads the options -p -c -n -g -t, each followed by its value, into params.
// Values are read like atoi / atof; an option given twice keeps its last
// value; anything else is ignored, and so is an option without a value.
void parseOptions(int argc, const char* const* argv, RunParameters& params);

// The client's data directory two levels above a slot working directory, with
// backslashes turned into "/": C:\ProgramData\BOINC\slots\3 -> C:/ProgramData/BOINC.
std::string findDataDirectory(const std::string& workingDirectory);

// The project's cache file, "<project dir>/cache". The client hands the
// project directory over in a 256-byte field and cuts a longer path (a data
// directory of some 220 characters is enough), so a directory that fills the
// field is not trusted: the result file's link in the slot points into the
// project directory whole ("../../projects/<project>/<file>"), and its
// directory is taken instead when it has one.
std::string projectCachePath(const char* projectDir, const char* resolvedResultPath);

#endif
