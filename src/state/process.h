// Process-wide values of one task process: the run parameters, set once at
// start-up, and the transient values the cycle's stages hand each other
// within the process (the host's own values are the host stage's record). Nothing here is saved;
// what survives a restart is the collection state. Plain data at the bottom of the tree, so that
// every stage reads the same values without reaching up into the run control.
#ifndef VANTREL_STATE_PROCESS_H
#define VANTREL_STATE_PROCESS_H

#include <app_ipc.h>

#include <map>
#include <string>
#include <vector>

// ---- run parameters -------------------------------------
// Written by the run control at start-up; only cycleCount may be raised later
// (the end-of-run and start-up checks).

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

// ---- values of the cycles -------------------------------------------------------
// What the cycle's stages hand each other within the process: the cycle loop
// writes the time, the observation stages the rest.

struct CycleValues {
  // Unix time last sampled by the cycle loop; the stages read it as "now".
  long long currentTime = 0;

  // Cycle-to-cycle correction of run weights for an overcommitted host.
  double correctionFactor = 1.0;

  // Active-task pass: runKey -> resources text; descriptors of the tasks seen
  // executing in the last successful pass; CPUs they use together.
  std::map<std::string, std::string> resourcesMap;
  std::vector<std::string> activeTaskList;
  double cpuLoadSum = 0.0;

  // Poll between cycles: result name -> total output size ("%f" text).
  std::map<std::string, std::string> pendingUploadMap;
};

// The process's one instance of each (held by the run control).
RunParameters& runParams();
CycleValues& cycleValues();

#endif
