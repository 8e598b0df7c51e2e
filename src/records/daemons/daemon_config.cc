/*
 * Finds the database the daemon programs should use. findDatabase takes a non-empty environment
 * variable as it stands, and otherwise has readDatabaseConfiguration parse the configuration file.
 * The parse goes from checks on the file itself, through its lines, to checks that depend on the
 * kind of database: permissions for a URL with a password, path resolution for SQLite. A refusal
 * sets error and returns kExitConfiguration, and findDatabase prints it.
 */
#include "records/daemons/daemon_config.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "records/database/database_kind.h"
#include "records/database/database_url.h"
#include "records/reading/exit_codes.h"

namespace {

constexpr size_t kMaxConfigurationBytes = 64 * 1024;

std::string trimmed(const std::string& text) {
  // "\r" counts as blank because getline leaves it on the lines of a CRLF file.
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

int refuse(std::string& error, const std::string& reason) {
  error = reason;
  return kExitConfiguration;
}

}  // namespace

int readDatabaseConfiguration(const std::string& path, std::string& database, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code status;
  fs::file_status file = fs::status(path, status);
  if (status || !fs::exists(file)) return refuse(error, path + ": no such configuration file");
  if (!fs::is_regular_file(file)) return refuse(error, path + ": not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse(error, path + ": cannot be read");
  std::string line;
  long number = 0;
  size_t bytes = 0;
  // Empty means "not given yet" below, so an old value must go first. A refusal on a later line
  // can leave a value here: use it only after kExitOk.
  database.clear();
  while (std::getline(in, line)) {
    ++number;
    bytes += line.size() + 1;
    if (bytes > kMaxConfigurationBytes)
      return refuse(error, path + ": too large for a configuration");
    std::string text = trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    // The first "=" splits the line, so a URL's own "=" signs stay in the value.
    size_t equals = text.find('=');
    std::string where = path + ":" + std::to_string(number) + ": ";
    if (equals == std::string::npos) return refuse(error, where + "not \"key = value\"");
    std::string key = trimmed(text.substr(0, equals));
    std::string value = trimmed(text.substr(equals + 1));
    if (key != "database") return refuse(error, where + "unknown key \"" + key + "\"");
    if (!database.empty()) return refuse(error, where + "database given twice");
    if (value.empty()) return refuse(error, where + "database without a value");
    database = value;
  }
  // Both end of file and a read error end the loop; only bad() tells them apart, before a
  // cut-short read is taken for a missing line.
  if (in.bad()) return refuse(error, path + ": cannot be read");
  if (database.empty()) return refuse(error, path + ": no \"database = ...\" line");
  if (!databaseKind(database).file) {
    // A password beside a URL stays secret only in a file of its owner's.
    bool password = withoutPasswords(database, database) != database;
    // Mode 0644 leaves 044 under this mask and is refused with a password; 0600 leaves nothing and
    // passes.
    fs::perms others = fs::perms::group_all | fs::perms::others_all;
    if (password && (file.permissions() & others) != fs::perms::none) {
      return refuse(error, path +
                               ": the database URL holds a password and the file is readable by"
                               " others (chmod 600, or keep the password in ~/.pgpass)");
    }
    return kExitOk;
  }
  fs::path sqlite(database);
  if (sqlite.is_relative()) {
    // From /p/tmp_h, "../vantrel-records.conf" and "records.sqlite" give
    // "/p/tmp_h/../records.sqlite", normalized to "/p/records.sqlite".
    database =
        (fs::absolute(fs::path(path), status).parent_path() / sqlite).lexically_normal().string();
  }
  return kExitOk;
}

int findDatabase(std::string& database) {
  const char* variable = std::getenv(kDatabaseVariable);
  if (variable != nullptr && *variable != '\0') {
    database = variable;
    return kExitOk;
  }
  std::string error;
  int code = readDatabaseConfiguration(kConfigurationPath, database, error);
  if (code != kExitOk) {
    std::fprintf(stderr, "vantrel-records: no records database: %s (or set %s)\n", error.c_str(),
                 kDatabaseVariable);
  }
  return code;
}
