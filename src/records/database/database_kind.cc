/*
 * Maps a database argument to one of two constant tables of operations, so that callers dispatch
 * through function pointers. The tables last as long as the program, and so do the references
 * handed out.
 */
#include "records/database/database_kind.h"

#include "records/database/database_url.h"
#include "records/database/postgres_loader.h"
#include "records/database/sqlite_loader.h"

namespace {

// The values are positional: their order must follow the fields of DatabaseKind, here and in
// kPostgres.
constexpr DatabaseKind kSqlite = {
    Dialect::kSqlite,    true,         loadIntoSqlite, loadBatchIntoSqlite, recordRejectionInSqlite,
    recordErrorInSqlite, migrateSqlite};
constexpr DatabaseKind kPostgres = {Dialect::kPostgres,
                                    false,
                                    loadIntoPostgres,
                                    loadBatchIntoPostgres,
                                    recordRejectionInPostgres,
                                    recordErrorInPostgres,
                                    migratePostgres};

}  // namespace

const DatabaseKind& databaseKind(const std::string& database) {
  return isPostgresUrl(database) ? kPostgres : kSqlite;
}

std::string printableDatabase(const std::string& database) {
  return databaseKind(database).file ? database : printableUrl(database);
}
