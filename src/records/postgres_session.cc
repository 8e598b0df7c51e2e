/*
 * Opens a PostgreSQL connection and turns libpq's failures into a message on stderr and an exit
 * code. connectPostgres fills the session that postgresFailure reads; session.conn only borrows
 * the pointer that conn owns, so conn must outlive its use.
 */
#include "records/postgres_session.h"

#include <cstdio>
#include <cstring>

#include "records/database_url.h"
#include "records/exit_codes.h"

int connectPostgres(const std::string& url, PostgresConnection& conn, PostgresSession& session) {
  session.name = printableUrl(url);
  session.url = url;
  conn.reset(PQconnectdb(url.c_str()));
  session.conn = conn.get();
  if (conn != nullptr && PQstatus(conn.get()) == CONNECTION_OK) return kExitOk;
  std::string reason = conn ? withoutPasswords(PQerrorMessage(conn.get()), url) : "out of memory\n";
  std::fprintf(stderr, "vantrel-records: %s: cannot connect: %s", session.name.c_str(),
               reason.c_str());
  return kExitTransient;
}

int postgresFailure(const PostgresSession& session, const std::string& what,
                    const PGresult* result) {
  std::string message = withoutPasswords(
      result ? PQresultErrorMessage(result) : PQerrorMessage(session.conn), session.url);
  if (message.empty() || message.back() != '\n') message += '\n';
  std::fprintf(stderr, "vantrel-records: %s: %s: %s", session.name.c_str(), what.c_str(),
               message.c_str());
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  // No SQLSTATE means that there is no result or that the server did not word the error, and this
  // counts as transient.
  if (state == nullptr) return kExitTransient;
  // The first two characters are the error's class: 40001 falls under "40" and is transient, 23505
  // matches none and gives kExitDatabase.
  for (const char* transientClass : {"08", "40", "53", "57", "58"}) {
    if (std::strncmp(state, transientClass, 2) == 0) return kExitTransient;
  }
  return kExitDatabase;
}
