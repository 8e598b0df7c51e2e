/*
 * Tells PostgreSQL URLs from other database names by their prefix, and shortens a URL for
 * messages.
 */
#include "records/database_url.h"

bool isPostgresUrl(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::string printableUrl(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "(database URL)";
  size_t hostStart = scheme + 3;
  size_t pathStart = url.find_first_of("/?", hostStart);
  std::string authority = url.substr(
      hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  std::string path;
  if (pathStart != std::string::npos && url[pathStart] == '/') {
    size_t query = url.find('?', pathStart);
    path =
        url.substr(pathStart, query == std::string::npos ? std::string::npos : query - pathStart);
  }
  return url.substr(0, hostStart) + authority + path;
}
