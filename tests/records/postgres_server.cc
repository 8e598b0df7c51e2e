/*
 * Builds a throw-away PostgreSQL cluster with initdb, runs postgres on it as a child process, and
 * stops and deletes it afterwards. The two functions share a PostgresServer: startPostgres fills
 * in directory, log, pid and url as each step is done, and stopPostgres acts on what it finds
 * filled, so it can also clear up after a start that failed part way. Programs are launched by
 * fork and exec, and waitChildUsage collects them; its result -1000 is taken here to mean that the
 * child still runs.
 */
#include "postgres_server.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "records_test_support.h"

namespace {

std::string binDirectory() {
  // Tried from the newest down, so the highest installed version wins; initdb is later taken from
  // the same directory.
  for (const char* version : {"17", "16", "15", "14", "13"}) {
    std::string dir = std::string("/usr/lib/postgresql/") + version + "/bin";
    if (std::filesystem::exists(dir + "/postgres")) return dir;
  }
  return "";
}

// Starts program as the postgres user when we are root; output to logFile.
int startAsServerUser(const std::vector<std::string>& args, const std::string& logFile) {
  // execv wants writable char pointers. argv points into the strings of copy, so copy must outlive
  // it and not change once argv is filled.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const passwd* user = geteuid() == 0 ? getpwnam("postgres") : nullptr;
  pid_t pid = fork();
  if (pid == 0) {
    // Opened before the change of user, with the caller's rights. O_APPEND lets the server add to
    // what initdb wrote to the same log.
    int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    // The group goes first: once setuid has given up root, setgid would be refused.
    if (user != nullptr && (setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0)) _exit(126);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and buffered output that the
    // child inherited from the test.
    _exit(127);
  }
  return pid;
}

bool giveToServerUser(const std::string& path) {
  if (geteuid() != 0) return true;
  const passwd* user = getpwnam("postgres");
  return user != nullptr && chown(path.c_str(), user->pw_uid, user->pw_gid) == 0;
}

// Whether the server's user can reach and write path: a build directory
// below a home that only root may enter (a CI checkout in /root) cannot hold
// the cluster.
bool serverUserCanUse(const std::string& path) {
  if (geteuid() != 0) return true;
  const passwd* user = getpwnam("postgres");
  if (user == nullptr) return false;
  // The change of user cannot be undone, so a child makes it and the test process stays root.
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) _exit(126);
    _exit(access(path.c_str(), R_OK | W_OK | X_OK) == 0 ? 0 : 1);
  }
  return waitChildUsage(pid, 30) == 0;
}

// The cluster's socket lives in its directory, and a unix socket path holds
// at most 107 bytes ("/.s.PGSQL.5432" included).
const std::size_t kLongestSocketDirectory = 80;

}  // namespace

std::string startPostgres(PostgresServer& server) {
  std::string bin = binDirectory();
  if (bin.empty()) return "no PostgreSQL server under /usr/lib/postgresql (scripts/install-deps)";
  std::string base = std::string(VANTREL_RECORDS_TEST_DIR) + "/pg";
  std::filesystem::create_directories(base);
  std::string pattern = base + "/XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "cannot make the cluster directory";
  server.directory = pattern;
  // The order counts: mkdtemp makes a directory for its owner alone, so it must change hands
  // before the access check. A path of 80 bytes plus the 14 of the socket name makes 94, within
  // the limit.
  bool usable = giveToServerUser(server.directory) && serverUserCanUse(server.directory) &&
                server.directory.size() <= kLongestSocketDirectory;
  if (!usable) {
    // A throw-away directory of its own in /tmp instead.
    std::error_code ignored;
    std::filesystem::remove_all(server.directory, ignored);
    std::string fallback = "/tmp/vantrel-records-pg-XXXXXX";
    if (mkdtemp(fallback.data()) == nullptr) return "cannot make the cluster directory";
    server.directory = fallback;
    if (!giveToServerUser(server.directory)) return "cannot give the directory to postgres";
  }
  server.log = server.directory + "/server.log";
  std::string data = server.directory + "/data";

  int initdb = startAsServerUser({bin + "/initdb", "-D", data, "-U", "records", "-A", "trust", "-E",
                                  "UTF8", "--locale=C", "--no-sync"},
                                 server.log);
  if (waitChildUsage(initdb, 120) != 0) return "initdb failed:\n" + readFile(server.log);
  server.pid =
      startAsServerUser({bin + "/postgres", "-D", data, "-k", server.directory, "-c",
                         "listen_addresses=", "-c", "fsync=off", "-c", "max_connections=40"},
                        server.log);
  server.url = "postgresql:///postgres?host=" + server.directory + "&user=records";
  std::string conninfo = "host=" + server.directory + " user=records dbname=postgres";
  // A server that exits also ends the wait, so a bad start is told without sitting out the 60
  // seconds; the second ping then tells the two endings apart.
  bool ready = waitFor(
      [&] {
        return PQping(conninfo.c_str()) == PQPING_OK || waitChildUsage(server.pid, 0) != -1000;
      },
      60);
  if (!ready || PQping(conninfo.c_str()) != PQPING_OK) {
    return "the server did not get ready:\n" + readFile(server.log);
  }
  PGconn* conn = PQconnectdb(conninfo.c_str());
  PGresult* created = PQexec(conn, "CREATE DATABASE records");
  bool ok = PQresultStatus(created) == PGRES_COMMAND_OK;
  // Copied now, because PQfinish frees the message with the connection.
  std::string error = PQerrorMessage(conn);
  PQclear(created);
  PQfinish(conn);
  if (!ok) return "CREATE DATABASE failed: " + error;
  server.url = "postgresql:///records?host=" + server.directory + "&user=records";
  return "";
}

void stopPostgres(PostgresServer& server) {
  if (server.pid > 0) {
    // SIGINT: fast shutdown (running transactions are rolled back).
    kill(server.pid, SIGINT);
    if (waitChildUsage(server.pid, 60) == -1000) {
      kill(server.pid, SIGKILL);
      waitChildUsage(server.pid, 30);
    }
    // A second call then sends no signal to a process number that may belong to another process by
    // now.
    server.pid = -1;
  }
  if (!server.directory.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(server.directory, ignored);
  }
}
