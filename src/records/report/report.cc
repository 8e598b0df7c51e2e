/*
 * Produces the report page and guards the path it is written to. writeReport first lets
 * checkReportOutput refuse an output that is not an earlier report, then reads the tables, turns
 * them into JSON inside the page and replaces the file. readReportTables hides which database is
 * behind the tables and unpacks the series, so later steps see the same form from both. Each step
 * returns an exit code, and the first one other than kExitOk ends the run before anything is
 * written.
 */
#include "records/report/report.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "records/database/database_kind.h"
#include "records/database/schema.h"
#include "records/reading/exit_codes.h"
#include "records/report/output_file.h"
#include "records/report/report_json.h"
#include "records/report/report_page.h"
#include "records/report/report_queries.h"
#include "records/report/report_series.h"
#include "records/report/report_source.h"

namespace {

// The result is empty when gmtime_r fails, since strftime is then skipped.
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
  // Host, from and to are passed with number set and go in unquoted, which works because the
  // argument parser leaves only digits or a converted time in them. Project and app are free text
  // and need jsonString.
  auto optional = [](const std::string& text, bool number) {
    return text.empty() ? std::string("null") : number ? text : jsonString(text);
  };
  return "{\"database\":" + jsonString(printableDatabase(request.database)) +
         ",\"generated\":" + jsonString(utcNow()) +
         ",\"schema_version\":" + std::to_string(kSchemaVersion) +
         ",\"narrowing\":{\"host\":" + optional(p.host, true) +
         ",\"project\":" + optional(p.project, false) + ",\"app\":" + optional(p.app, false) +
         ",\"from\":" + optional(p.from, true) + ",\"to\":" + optional(p.to, true) +
         "},\"limits\":{\"timeline_runs\":" + std::to_string(kTimelineRuns) +
         ",\"listed_tasks\":" + std::to_string(kListedTasks) +
         ",\"series_tasks\":" + std::to_string(kSeriesTasks) +
         ",\"series_points\":" + std::to_string(kSeriesPoints) +
         ",\"timeline_tasks\":" + std::to_string(kTimelineTasks) +
         ",\"timeline_marks\":" + std::to_string(kTimelineMarks) +
         ",\"listed_hosts\":" + std::to_string(kListedHosts) +
         ",\"listed_rows\":" + std::to_string(kListedRows) +
         ",\"chart_apps\":" + std::to_string(kChartApps) +
         ",\"listed_apps\":" + std::to_string(kListedApps) + "}}";
}

}  // namespace

int checkReportOutput(const std::string& database, const std::string& output) {
  std::error_code error;
  // status follows symbolic links: a link is judged by its target, and a dangling one counts as
  // not existing.
  std::filesystem::file_status status = std::filesystem::status(output, error);
  if (!std::filesystem::exists(status)) return kExitOk;
  const char* refusal = nullptr;
  // equivalent compares the files themselves and not the paths, so the database is recognised
  // through a link or another spelling of its path. It is asked only when the database is a file,
  // since a URL names none.
  if (databaseKind(database).file && std::filesystem::equivalent(database, output, error)) {
    refusal = "is the report's own database";
  } else if (std::filesystem::is_directory(status)) {
    return kExitOk;  // refused when written, as any path that cannot be
  } else if (!std::filesystem::is_regular_file(status)) {
    refusal = "is not a regular file";
  } else {
    // An earlier page of this program: its first bytes say so (the
    // generator's meta element, or the title every earlier page had).
    std::ifstream in(output, std::ios::binary);
    std::string head(4096, '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    // A file shorter than 4096 bytes ends the read early, and gcount says how much arrived;
    // without the cut the search would run over the filler zeros. A file that cannot be opened
    // gives 0 bytes and is therefore refused.
    head.resize(static_cast<size_t>(in.gcount()));
    // rfind with position 0 tests the beginning only. Besides the doctype one of the two marks
    // must be present, so reportPage has to keep one within the first 4096 bytes, or the next run
    // would refuse to replace its own page.
    if (head.rfind("<!DOCTYPE html>", 0) != 0 ||
        (head.find("<meta name=\"generator\" content=\"vantrel-records report\">") ==
             std::string::npos &&
         head.find("<title>Vantrel records</title>") == std::string::npos)) {
      refusal = "exists and is not an earlier report of vantrel-records";
    }
  }
  if (refusal == nullptr) return kExitOk;
  std::fprintf(stderr, "vantrel-records: %s %s: not overwritten, give another OUT.html\n",
               output.c_str(), refusal);
  return kExitUsage;
}

int readReportTables(const std::string& database, const ReportParameters& parameters,
                     std::vector<ReportTable>& tables) {
  bool postgres = databaseKind(database).dialect == Dialect::kPostgres;
  // Both readers have the same signature, so the condition picks the function and the call is
  // written once.
  int code =
      (postgres ? readReportFromPostgres : readReportFromSqlite)(database, parameters, tables);
  if (code != kExitOk) return code;
  for (ReportTable& table : tables) {
    // The name comes from the report query, so renaming that query would leave its samples packed.
    if (table.name == "series") expandSeries(table);
  }
  return kExitOk;
}

int writeReport(const ReportRequest& request) {
  // Checked before the database is opened, so an unusable output path does not cost a full read.
  int code = checkReportOutput(request.database, request.output);
  if (code != kExitOk) return code;
  std::vector<ReportTable> tables;
  code = readReportTables(request.database, request.parameters, tables);
  if (code != kExitOk) return code;
  std::string page = reportPage(metaJson(request), tablesJson(tables));
  code = writeFileAtomically(request.output, page);
  if (code != kExitOk) return code;
  // Relies on the first query being the summary with the run count in its first column.
  const ReportTable& summary = tables.front();
  double runs = summary.rows.empty() ? 0 : summary.rows[0][0].number;
  std::printf("vantrel-records: %s: %zu bytes, %.0f run(s)\n", request.output.c_str(), page.size(),
              runs);
  return kExitOk;
}
