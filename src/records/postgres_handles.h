// Owning handles of libpq's connection and result.
#ifndef VANTREL_RECORDS_POSTGRES_HANDLES_H
#define VANTREL_RECORDS_POSTGRES_HANDLES_H

#include <libpq-fe.h>

#include <memory>

// unique_ptr does not call its deleter for a null pointer. Raw pointers taken with get() stay
// valid only while the handle keeps its object.
struct ClosePostgresConnection {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct ClearPostgresResult {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PostgresConnection = std::unique_ptr<PGconn, ClosePostgresConnection>;
using PostgresResult = std::unique_ptr<PGresult, ClearPostgresResult>;

#endif
