#include "support/held_observer.h"

#include <signal.h>

#include <fstream>
#include <pugixml.hpp>

#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

// The result of that name in the client's state file as last written; a null
// node when the file is missing (the client is between two writes) or has
// no such result.
pugi::xml_node stateResult(pugi::xml_document& state, const std::string& dataDir,
                           const std::string& name) {
  if (!state.load_file((dataDir + "/client_state.xml").c_str())) return pugi::xml_node();
  for (pugi::xml_node r : state.child("client_state").children("result")) {
    if (name == r.child_value("name")) return r;
  }
  return pugi::xml_node();
}

}  // namespace

bool waitOutputSized(const std::string& cachePath, const std::string& resultName, int seconds) {
  const std::string line = "\nSize_file_result\t" + resultName + "_0\t";
  return waitFor([&] { return ("\n" + readFile(cachePath)).find(line) != std::string::npos; },
                 seconds);
}

bool endTaskWhileHeld(int pid, const std::string& dataDir, const std::string& projectDir,
                      const std::string& gateName, const std::string& resultName,
                      const std::function<bool()>& also, FinalTimes& times, int seconds) {
  // kill() with a PID of 0 or below would signal whole process groups.
  if (pid > 0) ::kill(pid, SIGSTOP);
  std::ofstream(projectDir + "/" + gateName).put('\n');
  bool settled = waitFor(
      [&] {
        pugi::xml_document state;
        pugi::xml_node result = stateResult(state, dataDir, resultName);
        if (!result || std::string(result.child_value("state")) != "5") return false;
        times.cpu = result.child_value("final_cpu_time");
        times.elapsed = result.child_value("final_elapsed_time");
        return !also || also();
      },
      seconds);
  if (pid > 0) ::kill(pid, SIGCONT);
  return settled;
}

std::string stateFileResultState(const std::string& dataDir, const std::string& name) {
  pugi::xml_document state;
  return stateResult(state, dataDir, name).child_value("state");
}
