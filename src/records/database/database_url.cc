/*
 * Recognizes PostgreSQL URLs by prefix and keeps credentials out of messages in two ways:
 * printableUrl rebuilds a URL from its harmless parts, while withoutPasswords blanks a URL's
 * passwords inside other text. Both cut the authority at the first "/" or "?" after "://" and
 * split it at its last "@".
 */
#include "records/database/database_url.h"

#include <vector>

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

std::string withoutPasswords(std::string message, const std::string& url) {
  std::vector<std::string> secrets;
  size_t scheme = url.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t authorityEnd = url.find_first_of("/?", hostStart);
  std::string authority = url.substr(
      hostStart, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - hostStart);
  size_t at = authority.rfind('@');
  size_t colon = authority.find(':');
  // Without a colon, npos is not below at, so a lone user name is not taken for a password.
  if (at != std::string::npos && colon < at)
    secrets.push_back(authority.substr(colon + 1, at - colon - 1));
  for (size_t key = url.find("password="); key != std::string::npos;
       key = url.find("password=", key + 1)) {
    size_t start = key + 9;
    secrets.push_back(url.substr(start, url.find('&', start) - start));
  }
  for (const std::string& secret : secrets) {
    // An empty secret would be found at position 0 again and again, and the loop below would not
    // end.
    if (secret.empty()) continue;
    for (size_t found; (found = message.find(secret)) != std::string::npos;) {
      message.replace(found, secret.size(), "***");
    }
  }
  return message;
}
