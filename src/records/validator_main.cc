// vantrel-validator PATH...: the program of BOINC's script_validator
// (--init_script "vantrel-validator"). See daemon_commands.h.
#include <string>
#include <vector>

#include "records/daemons/daemon_commands.h"

int main(int argc, char** argv) {
  return runValidator(std::vector<std::string>(argv + 1, argv + argc));
}
