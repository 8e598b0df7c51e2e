// The two programs that BOINC's script_validator and script_assimilator run
// from the project's bin/ folder. Those daemons pass only what their one-word
// form gives, never an argument of the administrator's own:
//
//   vantrel-validator PATH...                      each output file of a result
//   vantrel-assimilator WU_ID PATH...              the canonical result's files
//   vantrel-assimilator --error MASK WU_NAME WU_ID BATCH   no canonical result
//   vantrel-assimilator --error MASK WU_ID                 the same, older servers
//
// An uploaded file is named RESULTNAME_I (RESULTNAME_rRANDOM_I by server
// release 1.6), so the result's name comes from the file's name; the
// database from daemon_config.h.
#ifndef VANTREL_RECORDS_DAEMON_COMMANDS_H
#define VANTREL_RECORDS_DAEMON_COMMANDS_H

#include <string>
#include <vector>

// args without the program's name; both return an ExitCode (exit_codes.h).
int runValidator(const std::vector<std::string>& args);
int runAssimilator(const std::vector<std::string>& args);

// The result's name in the name of one of its uploaded files: the file's
// name without its folder, its "_I" suffix (I: decimal digits) and, when the
// rest still ends in "_N_rR" (N, R: decimal digits), the "_rR" of release 1.6;
// the whole file name when it has no "_I" suffix.
std::string resultNameOfUpload(const std::string& path);

#endif
