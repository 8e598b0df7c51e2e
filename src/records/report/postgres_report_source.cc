// The report's queries in a PostgreSQL database, in one transaction (a
// consistent snapshot) that is rolled back: it writes only temporary tables
// of its session, so a role that may SELECT (and create temporary tables,
// which PUBLIC may by default) is enough.
#include <cstdlib>
#include <memory>

#include "records/database/postgres_session.h"
#include "records/database/schema.h"
#include "records/reading/exit_codes.h"
#include "records/report/report_queries.h"
#include "records/report/report_source.h"

namespace {

// Type OIDs of PostgreSQL's built-in numeric types (pg_type.dat).
bool isNumericType(Oid type) {
  // The type decides how runQuery stores a column: the types listed here become numbers, and the
  // rest, booleans and dates among them, stay text.
  switch (type) {
    case 20:    // int8
    case 21:    // int2
    case 23:    // int4
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
      return true;
    default:
      return false;
  }
}

// The values travel apart from the SQL text and need no quoting; a null pointer among them is an
// SQL NULL. Without parameter types the server infers them, and the final 0 asks for results in
// text form, which is why runQuery parses the numbers itself.
PostgresResult execute(const PostgresSession& s, const std::string& sql,
                       const std::vector<const char*>& params) {
  return PostgresResult(pq::execParams(s.conn, sql.c_str(), static_cast<int>(params.size()),
                                       nullptr, params.data(), nullptr, nullptr, 0));
}

// libpq returns no result at all when it runs out of memory or cannot send the command, and that
// counts as a failure too. A query without rows still has the status PGRES_TUPLES_OK.
bool succeeded(const PostgresResult& result) {
  ExecStatusType status = result ? pq::resultStatus(result.get()) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// A statement of the preparation; those that read $1 to $5 get them.
int prepareStep(const PostgresSession& s, const std::string& sql,
                const ReportParameters& parameters) {
  std::vector<const char*> params;
  // PostgreSQL refuses a statement that is given more parameters than it uses, so one without $1
  // gets none.
  if (sql.find("$1") != std::string::npos) {
    for (const std::string* p : {&parameters.host, &parameters.project, &parameters.app,
                                 &parameters.from, &parameters.to}) {
      // The position in this list is the parameter's number: host is $1, to is $5. The pointers
      // borrow from parameters, which outlives the call.
      params.push_back(p->empty() ? nullptr : p->c_str());
    }
  }
  PostgresResult result = execute(s, sql, params);
  return succeeded(result) ? kExitOk : postgresFailure(s, "preparing the report", result.get());
}

int runQuery(const PostgresSession& s, const ReportQuery& query, ReportTable& table) {
  PostgresResult result = execute(s, query.sql, {});
  if (!succeeded(result)) {
    return postgresFailure(s, std::string("reading the report's ") + query.name, result.get());
  }
  PGresult* r = result.get();
  table.name = query.name;
  int columns = pq::nfields(r);
  std::vector<bool> numeric;
  for (int c = 0; c < columns; ++c) {
    table.columns.push_back(pq::fname(r, c));
    numeric.push_back(isNumericType(pq::ftype(r, c)));
  }
  int rows = pq::ntuples(r);
  table.rows.reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    std::vector<ReportCell> row(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      ReportCell& cell = row[static_cast<size_t>(c)];
      // libpq returns an empty string for a null field, which would otherwise read as 0 or as
      // empty text.
      if (pq::getisnull(r, i, c)) continue;
      if (numeric[static_cast<size_t>(c)]) {
        cell.kind = ReportCell::kNumber;
        // A double holds whole numbers exactly up to 2^53, so an int8 of 9007199254740993 would
        // arrive as 9007199254740992.
        cell.number = std::strtod(pq::getvalue(r, i, c), nullptr);
      } else {
        cell.kind = ReportCell::kText;
        cell.text.assign(pq::getvalue(r, i, c), static_cast<size_t>(pq::getlength(r, i, c)));
      }
    }
    table.rows.push_back(std::move(row));
  }
  return kExitOk;
}

}  // namespace

int readReportFromPostgres(const std::string& url, const ReportParameters& parameters,
                           std::vector<ReportTable>& tables) {
  PostgresSession s;
  PostgresConnection conn;
  int connected = connectPostgres(url, conn, s);
  if (connected != kExitOk) return connected;
  // At the default level each query would see its own snapshot, and a load committed between two
  // of them would make the tables disagree.
  PostgresResult begin = execute(s, "BEGIN ISOLATION LEVEL REPEATABLE READ", {});
  if (!succeeded(begin)) return postgresFailure(s, "starting to read", begin.get());
  int version = kNoSchema;
  int code = readPostgresSchemaVersion(s, version);
  if (code == kExitOk) code = checkSchemaVersion(s.name, version);
  for (const std::string& statement : reportPreparation(Dialect::kPostgres)) {
    // Testing the code here, not returning, lets a failure in either loop still reach the ROLLBACK
    // below.
    if (code != kExitOk) break;
    code = prepareStep(s, statement, parameters);
  }
  for (const ReportQuery& query : reportQueries(Dialect::kPostgres)) {
    if (code != kExitOk) break;
    // The table is appended before its query runs, so after a failure the last one is unfilled;
    // tables is complete only with kExitOk.
    tables.emplace_back();
    code = runQuery(s, query, tables.back());
  }
  execute(s, "ROLLBACK", {});
  return code;
}
