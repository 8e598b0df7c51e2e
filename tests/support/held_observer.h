// Ending a gated sandbox task at a moment the test chooses relative to the
// vantrel program observing it, for whole-program tests of finished results.
//
// Vantrel accounts a result at the first pass after it leaves the client's
// active list and, by design, does not wait for the upload: on a loaded
// machine the client's exit handling and upload can outlast a cycle, and the
// records would then rightly lack the upload. These helpers hold the program
// (SIGSTOP; under Wine the child is vantrel.exe itself) while the task ends
// and uploads, so the records do not depend on the machine's speed:
//
//   ASSERT_TRUE(waitOutputSized(task.file("cache"), "wu_0", 60));
//   FinalTimes times;
//   ASSERT_TRUE(endTaskWhileHeld(pid, client.dataDir(), client.projectDir(), "gate", "wu_0",
//                                nullptr, times, 120));
#ifndef VANTREL_TESTS_SUPPORT_HELD_OBSERVER_H
#define VANTREL_TESTS_SUPPORT_HELD_OBSERVER_H

#include <functional>
#include <string>

// True once the program's cache file (in test mode "cache" in its working
// directory) holds the size of resultName's first output file: a cycle has
// ended after an output sweep that found it. Sweeps run only in what is left
// of a cycle after its pass, so a cycle that outlasts its length (the first
// one under Wine, on a loaded machine) sizes nothing.
bool waitOutputSized(const std::string& cachePath, const std::string& resultName, int seconds);

struct FinalTimes {
  std::string cpu;      // final_cpu_time as client_state.xml writes it
  std::string elapsed;  // final_elapsed_time, likewise
};

// Stops the program (a PID of 0 or below: none is held), creates the gate
// file in the client's project directory, waits until the client's state
// file in dataDir shows resultName uploaded (state 5) and `also` (if given)
// holds, then lets the program go on. The state file, not the GUI RPC: it is
// what Vantrel completes finished results from, and the client writes it
// after it answers the change over RPC. False on timeout (the program is
// resumed either way).
bool endTaskWhileHeld(int pid, const std::string& dataDir, const std::string& projectDir,
                      const std::string& gateName, const std::string& resultName,
                      const std::function<bool()>& also, FinalTimes& times, int seconds);

// The state of a result in the client's state file in dataDir, as last
// written ("5" once uploaded); "" when the result is absent, or the file is
// (the client replaces it by renaming).
std::string stateFileResultState(const std::string& dataDir, const std::string& name);

#endif
