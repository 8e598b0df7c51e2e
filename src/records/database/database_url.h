// Which database a DATABASE argument names, and how to name it in messages.
#ifndef VANTREL_RECORDS_DATABASE_URL_H
#define VANTREL_RECORDS_DATABASE_URL_H

#include <string>

// postgresql:// or postgres:// URLs; anything else is a SQLite file path.
bool isPostgresUrl(const std::string& database);

// The URL without user, password and query parameters (which may hold a
// password): safe to print.
std::string printableUrl(const std::string& url);

// message with every password that url carries (after "user:" or as a
// "password=" parameter) replaced by "***": libpq quotes parts of a URL it
// cannot parse.
std::string withoutPasswords(std::string message, const std::string& url);

#endif
