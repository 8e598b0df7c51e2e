// Exit statuses of vantrel-records. BOINC's script_validator treats 3 as a
// transient error (the result is checked again later) and any other non-zero
// status as an invalid result; script_assimilator stops on any non-zero
// status, so only what needs an administrator is non-zero there.
#ifndef VANTREL_RECORDS_EXIT_CODES_H
#define VANTREL_RECORDS_EXIT_CODES_H

enum ExitCode {
  kExitOk = 0,
  kExitMalformed = 1,      // a result file is not a well-formed Vantrel result file
  kExitUsage = 2,          // wrong command line
  kExitTransient = 3,      // a file cannot be read now, or the database is unreachable or busy
  kExitDatabase = 4,       // the database refused the load (schema of another version, rights...)
  kExitConfiguration = 5,  // no usable database configured: needs an administrator
};

#endif
