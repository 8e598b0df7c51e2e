/*
 * Binds libpq at run time through a table of function pointers. One macro list drives both the
 * table's members and the symbol lookup, so the two cannot drift apart. load() resolves the
 * symbols into a local table and publishes it only when complete; the wrappers then forward their
 * arguments unchanged through the shared table. They do not check the pointers, so load() must
 * have succeeded before the first call.
 */
#include "records/database/libpq.h"

#include <cstdio>

#include "platform/platform.h"
#include "records/reading/exit_codes.h"

namespace pq {

namespace {

// The soname of the libpq this program is built against (libpq5).
constexpr const char* kLibraryName = "libpq.so.5";

// Each function's pointer, of the type libpq's header declares.
// clang-format off
#define VANTREL_LIBPQ_FUNCTIONS(X) \
  X(connectdb) \
  X(status) \
  X(errorMessage) \
  X(ping) \
  X(finish) \
  X(setClientEncoding) \
  X(exec) \
  X(execParams) \
  X(getResult) \
  X(putCopyData) \
  X(putCopyEnd) \
  X(resultStatus) \
  X(resultErrorMessage) \
  X(resultErrorField) \
  X(ntuples) \
  X(nfields) \
  X(fname) \
  X(ftype) \
  X(getvalue) \
  X(getlength) \
  X(getisnull) \
  X(clear)
// clang-format on

struct Functions {
// decltype takes the type from the header without using the function, so this needs no link to
// libpq. X(status) becomes a member status of the type of &PQstatus.
#define VANTREL_LIBPQ_MEMBER(name) decltype(&::PQ##name) name = nullptr;
  VANTREL_LIBPQ_FUNCTIONS(VANTREL_LIBPQ_MEMBER)
#undef VANTREL_LIBPQ_MEMBER
};

// Filled once by load(), complete or not at all.
Functions& functions() {
  static Functions loaded;
  return loaded;
}

}  // namespace

int load(const std::string& database) {
  // The table is assigned whole, so one non-null member proves that all are set.
  if (functions().clear != nullptr) return kExitOk;
  void* library = platform::loadLibrary(kLibraryName);
  if (library == nullptr) {
    std::fprintf(stderr,
                 "vantrel-records: %s: cannot load PostgreSQL's client library %s (install "
                 "libpq5)\n",
                 database.c_str(), kLibraryName);
    return kExitConfiguration;
  }
  // Filled apart from the shared table: after a failure that one stays empty, and a later call
  // tries again.
  Functions found;
  const char* missing = nullptr;
// Only the first missing name is kept for the message, though the remaining symbols are still
// looked up.
#define VANTREL_LIBPQ_RESOLVE(name)                                                   \
  found.name = platform::librarySymbolAs<decltype(&::PQ##name)>(library, "PQ" #name); \
  if (found.name == nullptr && missing == nullptr) missing = "PQ" #name;
  VANTREL_LIBPQ_FUNCTIONS(VANTREL_LIBPQ_RESOLVE)
#undef VANTREL_LIBPQ_RESOLVE
  if (missing != nullptr) {
    std::fprintf(stderr, "vantrel-records: %s: %s has no %s (install libpq5)\n", database.c_str(),
                 kLibraryName, missing);
    return kExitConfiguration;
  }
  // The library stays loaded, because the copied pointers lead into it.
  functions() = found;
  return kExitOk;
}

// A non-null connection must go to finish, even when status reports that connecting failed.
PGconn* connectdb(const char* conninfo) { return functions().connectdb(conninfo); }
ConnStatusType status(const PGconn* conn) { return functions().status(conn); }
char* errorMessage(const PGconn* conn) { return functions().errorMessage(conn); }
PGPing ping(const char* conninfo) { return functions().ping(conninfo); }
void finish(PGconn* conn) { functions().finish(conn); }
int setClientEncoding(PGconn* conn, const char* encoding) {
  return functions().setClientEncoding(conn, encoding);
}
// The caller owns the result, as with execParams and getResult, and must pass it to clear.
PGresult* exec(PGconn* conn, const char* query) { return functions().exec(conn, query); }
PGresult* execParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                     const char* const* paramValues, const int* paramLengths,
                     const int* paramFormats, int resultFormat) {
  return functions().execParams(conn, command, nParams, paramTypes, paramValues, paramLengths,
                                paramFormats, resultFormat);
}
PGresult* getResult(PGconn* conn) { return functions().getResult(conn); }
int putCopyData(PGconn* conn, const char* buffer, int nbytes) {
  return functions().putCopyData(conn, buffer, nbytes);
}
// A null errormsg completes the COPY; a text makes the server fail it, so that its rows are not
// kept.
int putCopyEnd(PGconn* conn, const char* errormsg) {
  return functions().putCopyEnd(conn, errormsg);
}
ExecStatusType resultStatus(const PGresult* res) { return functions().resultStatus(res); }
char* resultErrorMessage(const PGresult* res) { return functions().resultErrorMessage(res); }
char* resultErrorField(const PGresult* res, int fieldcode) {
  return functions().resultErrorField(res, fieldcode);
}
int ntuples(const PGresult* res) { return functions().ntuples(res); }
int nfields(const PGresult* res) { return functions().nfields(res); }
char* fname(const PGresult* res, int field_num) { return functions().fname(res, field_num); }
Oid ftype(const PGresult* res, int field_num) { return functions().ftype(res, field_num); }
// The text belongs to res and is gone after clear: copy what must last longer.
char* getvalue(const PGresult* res, int tup_num, int field_num) {
  return functions().getvalue(res, tup_num, field_num);
}
int getlength(const PGresult* res, int tup_num, int field_num) {
  return functions().getlength(res, tup_num, field_num);
}
int getisnull(const PGresult* res, int tup_num, int field_num) {
  return functions().getisnull(res, tup_num, field_num);
}
void clear(PGresult* res) { functions().clear(res); }

}  // namespace pq
