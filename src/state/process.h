// Process-wide values of one task process: the run parameters and start-up
// values, set once at start-up, and the transient values the stages hand each
// other within the process. Nothing here is saved; what survives a restart is
// the collection state. Plain data at the bottom of the tree, so that every
// stage reads the same values without reaching up into the run control.
#ifndef VANTREL_STATE_PROCESS_H
#define VANTREL_STATE_PROCESS_H

#include <app_ipc.h>

#include <map>
#include <string>
#include <vector>

// ---- run parameters and start-up values -------------------------------------
// Only cycleCount may be raised later (the end-of-run and start-up checks).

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

// ---- transient values ---------------------------------------------------------

// Unix time last sampled by the cycle loop; the stages read it as "now".
extern long long currentTime;

// Set by the host stage: the processor model (empty until the host stage ran
// in this process), the host id (0: the runtime gave none), the client's
// processor count (p_ncpus of the init data) and the system's logical
// processors (5 and 4 in test mode).
extern std::string processorModel;
extern int hostIdSeen;
extern int clientCpuCount;
extern int hostCpuCount;

// Cycle-to-cycle correction of run weights for an overcommitted host.
extern double correctionFactor;

// Active-task pass: runKey -> resources text; descriptors of the tasks seen
// executing in the last successful pass; CPUs they use together.
extern std::map<std::string, std::string> resourcesMap;
extern std::vector<std::string> activeTaskList;
extern double cpuLoadSum;

// Poll between cycles: result name -> total output size ("%f" text).
extern std::map<std::string, std::string> pendingUploadMap;

#endif
