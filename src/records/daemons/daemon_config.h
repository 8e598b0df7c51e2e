// Where the daemons' programs find the records database. BOINC's
// script_assimilator passes none of an administrator's own arguments, so the
// database is named by the environment variable VANTREL_RECORDS_DATABASE or,
// without it, by the project's configuration file. The daemons run their
// programs from PROJECT/tmp_HOST, so that file is ../vantrel-records.conf:
//
//   # the records database of this project
//   database = records.sqlite
//
// One "key = value" per line; "#" begins a comment line. A relative SQLite
// path is taken from the configuration file's folder. A postgresql:// URL
// should carry no password (use the project user's ~/.pgpass); one that does
// is refused unless the file is readable by its owner alone.
#ifndef VANTREL_RECORDS_DAEMON_CONFIG_H
#define VANTREL_RECORDS_DAEMON_CONFIG_H

#include <string>

constexpr const char* kDatabaseVariable = "VANTREL_RECORDS_DATABASE";
constexpr const char* kConfigurationPath = "../vantrel-records.conf";

// Reads the configuration file at path into database. Returns kExitOk, or
// kExitConfiguration with error holding one line (without a password).
int readDatabaseConfiguration(const std::string& path, std::string& database, std::string& error);

// The database from the environment, else from kConfigurationPath. Returns
// kExitOk, or kExitConfiguration after one line on standard error.
int findDatabase(std::string& database);

#endif
