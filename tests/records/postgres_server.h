// A PostgreSQL server of Debian's postgresql package for the tests: a fresh
// cluster in a directory of the build tree, listening only on a unix socket
// there (no port is taken on the machine), run as the postgres system user
// when the tests run as root (initdb and postgres refuse root). Stopped by
// its PID and removed by stop().
#ifndef VANTREL_TESTS_RECORDS_POSTGRES_SERVER_H
#define VANTREL_TESTS_RECORDS_POSTGRES_SERVER_H

#include <string>

struct PostgresServer {
  std::string directory;  // cluster and socket
  std::string log;        // the server's log file
  int pid = -1;
  std::string url;  // postgresql:// URL of its database "records"
};

// Empty on success, else what went wrong (with the server's log).
std::string startPostgres(PostgresServer& server);
void stopPostgres(PostgresServer& server);

#endif
