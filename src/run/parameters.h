// The command line and the paths start-up derives from the task's setting;
// the values themselves live in state/process.h.
#ifndef VANTREL_RUN_PARAMETERS_H
#define VANTREL_RUN_PARAMETERS_H

#include <string>

#include "state/process.h"

// Reads the options -p -c -n -g -t, each followed by its value, into params.
// Values are read like atoi / atof; an option given twice keeps its last
// value; anything else is ignored, and so is an option without a value.
void parseOptions(int argc, const char* const* argv, RunParameters& params);

// The client's data directory two levels above a slot working directory, as
// platform::currentDirectory gives it ("/" on every system):
// C:/ProgramData/BOINC/slots/3 -> C:/ProgramData/BOINC.
std::string findDataDirectory(const std::string& workingDirectory);

// The project's cache file, "<project dir>/cache". The client hands the
// project directory over in a 256-byte field and cuts a longer path (a data
// directory of some 220 characters is enough), so a directory that fills the
// field is not trusted: the result file's link in the slot points into the
// project directory whole ("../../projects/<project>/<file>"), and its
// directory is taken instead when it has one.
std::string projectCachePath(const char* projectDir, const char* resolvedResultPath);

#endif
