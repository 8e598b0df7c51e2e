#include "support/held_observer.h"

#include <signal.h>

#include <fstream>
#include <pugixml.hpp>

#include "support/child_process.h"
#include "support/scratch_dir.h"

bool waitOutputSized(const std::string& cachePath, const std::string& resultName, int seconds) {
  const std::string line = "\nSize_file_result\t" + resultName + "_0\t";
  return waitFor([&] { return ("\n" + readFile(cachePath)).find(line) != std::string::npos; },
                 seconds);
}

bool endTaskWhileHeld(int pid, const RealClient& client, const std::string& gateName,
                      const std::string& resultName, const std::function<bool()>& also,
                      FinalTimes& times, int seconds) {
  ::kill(pid, SIGSTOP);
  std::ofstream(client.projectDir() + "/" + gateName).put('\n');
  bool settled = waitFor(
      [&] {
        pugi::xml_document state;
        if (!state.load_file((client.dataDir() + "/client_state.xml").c_str())) return false;
        for (pugi::xml_node r : state.child("client_state").children("result")) {
          if (resultName != r.child_value("name") || std::string(r.child_value("state")) != "5")
            continue;
          times.cpu = r.child_value("final_cpu_time");
          times.elapsed = r.child_value("final_elapsed_time");
          return !also || also();
        }
        return false;
      },
      seconds);
  ::kill(pid, SIGCONT);
  return settled;
}

bool clientStateHasResult(const RealClient& client, const std::string& name) {
  pugi::xml_document state;
  if (!state.load_file((client.dataDir() + "/client_state.xml").c_str())) return false;
  for (pugi::xml_node r : state.child("client_state").children("result")) {
    if (name == r.child_value("name")) return true;
  }
  return false;
}
