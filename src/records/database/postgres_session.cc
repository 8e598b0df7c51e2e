/*
 * Opens a PostgreSQL session through libpq and turns what goes wrong into a message on stderr and
 * an exit code that tells a passing failure from a lasting one. connectPostgres has to come first,
 * since it loads libpq and fills the session the other functions read. The encoding and schema
 * version checks then run one query each or two, and hand a failed query to postgresFailure, which
 * sorts it by SQLSTATE.
 */
#include "records/database/postgres_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/database/database_url.h"
#include "records/database/schema.h"
#include "records/reading/exit_codes.h"

// conn owns the connection and session.conn only borrows it, so conn must outlive each use of
// session. Name and url are set before anything can fail, because the messages need them.
int connectPostgres(const std::string& url, PostgresConnection& conn, PostgresSession& session) {
  session.name = printableUrl(url);
  session.url = url;
  int loaded = pq::load(session.name);
  if (loaded != kExitOk) return loaded;
  conn.reset(pq::connectdb(url.c_str()));
  session.conn = conn.get();
  // libpq can return a handle even when connecting failed; conn keeps it because the error text is
  // read from it. A null handle means memory ran out, which counts as transient.
  if (conn != nullptr && pq::status(conn.get()) == CONNECTION_OK) return kExitOk;
  std::string reason =
      conn ? withoutPasswords(pq::errorMessage(conn.get()), url) : "out of memory\n";
  // Whether a retry can pass. libpq's checks of the URL's values (port,
  // sslmode, options, encoding) say "invalid ..."; PQping tells a server
  // that cannot be reached or is not accepting connections yet from one
  // that answered and refused us (a missing role or database, a failed
  // authentication), which only an administrator mends. A server with all
  // its connections taken answers too, but passes later.
  bool transient = conn == nullptr;
  if (!transient && reason.find("invalid ") == std::string::npos) {
    PGPing ping = pq::ping(url.c_str());
    transient = ping == PQPING_NO_RESPONSE || ping == PQPING_REJECT ||
                reason.find("too many clients") != std::string::npos ||
                reason.find("remaining connection slots") != std::string::npos;
  }
  std::fprintf(stderr, "vantrel-records: %s: cannot connect%s: %s", session.name.c_str(),
               transient ? "" : " (check the database's configuration)", reason.c_str());
  return transient ? kExitTransient : kExitDatabase;
}

int requireUtf8Database(const PostgresSession& session) {
  PostgresResult result(pq::exec(session.conn,
                                 "SELECT pg_encoding_to_char(encoding) FROM"
                                 " pg_database WHERE datname = current_database()"));
  if (!result || pq::resultStatus(result.get()) != PGRES_TUPLES_OK) {
    return postgresFailure(session, "reading the database's encoding", result.get());
  }
  // No row gives an empty encoding, which fails the comparison below like a wrong one.
  std::string encoding = pq::ntuples(result.get()) == 1 ? pq::getvalue(result.get(), 0, 0) : "";
  if (encoding == "UTF8") return kExitOk;
  std::fprintf(stderr,
               "vantrel-records: %s: the database's encoding is %s, not UTF8: names from every"
               " host cannot be stored in it (create it with ENCODING 'UTF8')\n",
               session.name.c_str(), encoding.c_str());
  return kExitDatabase;
}

int postgresFailure(const PostgresSession& session, const std::string& what,
                    const PGresult* result) {
  std::string message = withoutPasswords(
      result ? pq::resultErrorMessage(result) : pq::errorMessage(session.conn), session.url);
  if (message.empty() || message.back() != '\n') message += '\n';
  std::fprintf(stderr, "vantrel-records: %s: %s: %s", session.name.c_str(), what.c_str(),
               message.c_str());
  const char* state = result ? pq::resultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  // Without an SQLSTATE the server reported nothing itself, as when result is null, and a retry is
  // allowed.
  if (state == nullptr) return kExitTransient;
  // The first two characters of an SQLSTATE are its class: 40P01 (deadlock) matches "40" and is
  // transient, 42P01 (undefined table) matches none and gives kExitDatabase.
  for (const char* transientClass : {"08", "40", "53", "57", "58"}) {
    if (std::strncmp(state, transientClass, 2) == 0) return kExitTransient;
  }
  return kExitDatabase;
}

int readPostgresSchemaVersion(const PostgresSession& session, int& version) {
  const char* what = "reading the schema version";
  version = kNoSchema;
  auto query = [&](const char* sql) {
    return PostgresResult(
        pq::execParams(session.conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0));
  };
  auto succeeded = [](const PostgresResult& result) {
    return result && pq::resultStatus(result.get()) == PGRES_TUPLES_OK;
  };
  // to_regclass yields null for an absent table where a plain SELECT would fail, and a failed
  // statement would abort a transaction already open. version is still kNoSchema when this returns
  // early.
  PostgresResult exists = query("SELECT to_regclass('schema_version') IS NOT NULL");
  if (!succeeded(exists)) return postgresFailure(session, what, exists.get());
  if (std::strcmp(pq::getvalue(exists.get(), 0, 0), "t") != 0) return kExitOk;
  PostgresResult read = query("SELECT version FROM schema_version LIMIT 1");
  if (!succeeded(read)) return postgresFailure(session, what, read.get());
  version = pq::ntuples(read.get()) > 0 && !pq::getisnull(read.get(), 0, 0)
                ? std::atoi(pq::getvalue(read.get(), 0, 0))
                : 0;
  return kExitOk;
}
