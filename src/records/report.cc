/*
 * Turns the records of a database into one page: the query results and a block of metadata become
 * JSON, which is put into the page and written to the output path. writeReport runs these steps in
 * order and returns the first code other than kExitOk, so a failed read leaves the output
 * untouched. readReportTables chooses the PostgreSQL or the SQLite reader by the form of the
 * database string.
 */
#include "records/report.h"

#include <cstdio>
#include <ctime>

#include "records/database_url.h"
#include "records/exit_codes.h"
#include "records/output_file.h"
#include "records/report_json.h"
#include "records/report_page.h"
#include "records/report_queries.h"
#include "records/report_source.h"
#include "records/schema.h"

namespace {

// Gives an empty string when the time cannot be broken down, because text starts empty.
std::string utcNow() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  char text[32] = "";
  if (gmtime_r(&now, &parts) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  }
  return text;
}

std::string metaJson(const ReportRequest& request) {
  const ReportParameters& p = request.parameters;
  // An empty parameter means that the option was not given and becomes null. With number set the
  // text goes in without quotes, so it must already be a JSON number.
  auto optional = [](const std::string& text, bool number) {
    return text.empty() ? std::string("null") : number ? text : jsonString(text);
  };
  std::string database =
      isPostgresUrl(request.database) ? printableUrl(request.database) : request.database;
  return "{\"database\":" + jsonString(database) + ",\"generated\":" + jsonString(utcNow()) +
         ",\"schema_version\":" + std::to_string(kSchemaVersion) +
         ",\"narrowing\":{\"host\":" + optional(p.host, true) +
         ",\"project\":" + optional(p.project, false) + ",\"app\":" + optional(p.app, false) +
         ",\"from\":" + optional(p.from, true) + ",\"to\":" + optional(p.to, true) +
         "},\"limits\":{\"timeline_runs\":" + std::to_string(kTimelineRuns) +
         ",\"listed_tasks\":" + std::to_string(kListedTasks) +
         ",\"series_tasks\":" + std::to_string(kSeriesTasks) +
         ",\"series_points\":" + std::to_string(kSeriesPoints) + "}}";
}

}  // namespace

int readReportTables(const std::string& database, const ReportParameters& parameters,
                     std::vector<ReportTable>& tables) {
  return isPostgresUrl(database) ? readReportFromPostgres(database, parameters, tables)
                                 : readReportFromSqlite(database, parameters, tables);
}

int writeReport(const ReportRequest& request) {
  std::vector<ReportTable> tables;
  int code = readReportTables(request.database, request.parameters, tables);
  if (code != kExitOk) return code;
  std::string page = reportPage(metaJson(request), tablesJson(tables));
  code = writeFileAtomically(request.output, page);
  if (code != kExitOk) return code;
  // A successful read must yield at least one table, and the first cell of the first one must be
  // the run count; without rows the message says 0.
  const ReportTable& summary = tables.front();
  double runs = summary.rows.empty() ? 0 : summary.rows[0][0].number;
  std::printf("vantrel-records: %s: %zu bytes, %.0f run(s)\n", request.output.c_str(), page.size(),
              runs);
  return kExitOk;
}
