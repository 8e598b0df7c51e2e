// vantrel-assimilator: the program of BOINC's script_assimilator
// (--script "vantrel-assimilator"). See daemon_commands.h.
#include <string>
#include <vector>

#include "records/daemons/daemon_commands.h"

int main(int argc, char** argv) {
  return runAssimilator(std::vector<std::string>(argv + 1, argv + argc));
}
