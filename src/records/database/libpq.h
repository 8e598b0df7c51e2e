// libpq, PostgreSQL's client library, loaded when a PostgreSQL database is
// first named instead of when the program starts. Loading it and the
// libraries it needs (TLS, Kerberos, LDAP) takes a process about ten
// milliseconds, a third of a whole load into SQLite, which BOINC's
// assimilator runs once per work unit. The functions below are libpq's of
// the same name (PQconnectdb is pq::connectdb); call them only after load()
// succeeded.
#ifndef VANTREL_RECORDS_LIBPQ_H
#define VANTREL_RECORDS_LIBPQ_H

#include <libpq-fe.h>

#include <string>

namespace pq {

// Loads libpq once for the process. Returns kExitOk, or kExitConfiguration
// after one line on standard error naming database: the library is missing
// or not the one this program was built for, which an administrator mends.
int load(const std::string& database);

PGconn* connectdb(const char* conninfo);
ConnStatusType status(const PGconn* conn);
char* errorMessage(const PGconn* conn);
PGPing ping(const char* conninfo);
void finish(PGconn* conn);
int setClientEncoding(PGconn* conn, const char* encoding);
PGresult* exec(PGconn* conn, const char* query);
PGresult* execParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                     const char* const* paramValues, const int* paramLengths,
                     const int* paramFormats, int resultFormat);
PGresult* getResult(PGconn* conn);
int putCopyData(PGconn* conn, const char* buffer, int nbytes);
int putCopyEnd(PGconn* conn, const char* errormsg);
ExecStatusType resultStatus(const PGresult* res);
char* resultErrorMessage(const PGresult* res);
char* resultErrorField(const PGresult* res, int fieldcode);
int ntuples(const PGresult* res);
int nfields(const PGresult* res);
char* fname(const PGresult* res, int field_num);
Oid ftype(const PGresult* res, int field_num);
char* getvalue(const PGresult* res, int tup_num, int field_num);
int getlength(const PGresult* res, int tup_num, int field_num);
int getisnull(const PGresult* res, int tup_num, int field_num);
void clear(PGresult* res);

}  // namespace pq

#endif
