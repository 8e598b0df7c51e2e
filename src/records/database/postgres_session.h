// A connection to a PostgreSQL database as load and report use it: owning
// handles, the name that messages give it, and how a failure is told and
// turned into an exit status.
#ifndef VANTREL_RECORDS_POSTGRES_SESSION_H
#define VANTREL_RECORDS_POSTGRES_SESSION_H

#include <memory>
#include <string>

#include "records/database/libpq.h"

struct ClosePostgresConnection {
  void operator()(PGconn* c) const { pq::finish(c); }
};
struct ClearPostgresResult {
  void operator()(PGresult* r) const { pq::clear(r); }
};
using PostgresConnection = std::unique_ptr<PGconn, ClosePostgresConnection>;
using PostgresResult = std::unique_ptr<PGresult, ClearPostgresResult>;

struct PostgresSession {
  PGconn* conn = nullptr;
  std::string name;  // the URL without its credentials
  std::string url;   // for taking its passwords out of messages
};

// Connects to url and fills session. Returns kExitOk, or after a message on
// standard error kExitTransient (the server cannot be reached now) or
// kExitDatabase (a URL, role, database or password that will not work
// before someone changes it), or kExitConfiguration (libpq cannot be loaded).
int connectPostgres(const std::string& url, PostgresConnection& conn, PostgresSession& session);

// kExitOk when the session's database stores UTF8, else kExitDatabase after
// a message: every name a host sends must fit, not only the first ones.
int requireUtf8Database(const PostgresSession& session);

// Tells on standard error what failed (result's message, or the
// connection's when result is null) and returns the exit status: lost
// connections, deadlocks, lack of resources and shutdowns may pass when
// retried (kExitTransient); the rest needs someone to look (kExitDatabase).
int postgresFailure(const PostgresSession& session, const std::string& what,
                    const PGresult* result);

// The version in the database's schema_version table: kNoSchema without that
// table, 0 when it holds no row. Returns kExitOk, or the failure told
// (postgresFailure).
int readPostgresSchemaVersion(const PostgresSession& session, int& version);

#endif
