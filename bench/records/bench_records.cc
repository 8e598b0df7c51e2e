// Helper of bench/run-records (not a test):
//   bench_records generate FILE [CYCLES TASKS SAMPLES]
//     writes a synthetic result file (default: 180 cycles, 16 tasks, 1000
//     samples per series), shaped after real ones;
//   bench_records csv FILE DIR
//     reads FILE with vantrel-records' reader and writes, per table, DIR/TABLE.csv
//     holding exactly the rows a load inserts (file_id 1), and DIR/tables with
//     "TABLE COLUMNS" lines, for sqlite3's .import and PostgreSQL's COPY FROM;
//   bench_records week DIR FILES HOSTS
//     writes FILES synthetic result files DIR/files/NNNNNN.txt of HOSTS hosts,
//     each host one 3-hour run after the other (file n: host n % HOSTS), and
//     in DIR/csv the rows of all of them as the csv command writes them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "records/database/descriptors.h"
#include "records/database/schema.h"
#include "records/reading/reader.h"
#include "records/reading/text_encoding.h"
#include "synthetic_result.h"

namespace {

void appendCsv(std::string& out, const Column& column, const Value& value) {
  out += ',';
  if (value.null) return;  // empty and unquoted: NULL for COPY
  if (column.type != ColumnType::kText) {
    out += value.text;
    return;
  }
  out += '"';
  for (char c : asUtf8(value.text)) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Appends the rows a load of path inserts (file_id fileId) to tables.
bool appendRows(const std::string& path, long fileId, std::vector<std::string>& tables) {
  ResultFile file;
  std::string error;
  if (readResultFile(path, file, error) != kReadOk || file.problemCount > 0) {
    std::fprintf(stderr, "bench_records: %s: not a well-formed result file %s\n", path.c_str(),
                 error.c_str());
    return false;
  }
  FileDescriptors descriptors = numberDescriptors(file);
  const Column text{"text", ColumnType::kText, false};
  for (size_t d = 0; d < descriptors.first.size(); ++d) {
    const Record& named = *descriptors.first[d];
    int at = descriptorColumn(layoutOf(named.type));
    std::string row = std::to_string(fileId) + "," + std::to_string(d + 1);
    for (int i = 0; i < kDescriptorColumns; ++i) {
      appendCsv(row, text, named.values[static_cast<size_t>(at + i)]);
    }
    tables.back() += row + "\n";
  }
  for (size_t r = 0; r < file.records.size(); ++r) {
    const Record& record = file.records[r];
    const RecordLayout& layout = layoutOf(record.type);
    int at = descriptorColumn(layout);
    std::string head = std::to_string(fileId) + "," + std::to_string(record.segment) + "," +
                       std::to_string(record.line);
    for (size_t i = 0; i < layout.columns.size(); ++i) {
      int index = static_cast<int>(i);
      if (index == at) head += "," + std::to_string(descriptors.idOf[r]);
      if (at >= 0 && index >= at && index < at + kDescriptorColumns) continue;
      appendCsv(head, layout.columns[i], record.values[i]);
    }
    tables[static_cast<size_t>(record.type)] += head + "\n";
  }
  return true;
}

int writeTables(const std::vector<std::string>& tables, const std::string& dir) {
  std::ofstream list(dir + "/tables");
  if (!tables.back().empty()) {
    std::ofstream(dir + "/descriptor.csv", std::ios::binary | std::ios::app) << tables.back();
    list << "descriptor file_id, descriptor_id, processor_model, project, app, friendly_name,"
            " platform, plan_class\n";
  }
  for (const RecordLayout& layout : recordLayouts()) {
    const std::string& rows = tables[static_cast<size_t>(layout.type)];
    if (rows.empty()) continue;
    std::ofstream(dir + "/" + layout.table + ".csv", std::ios::binary | std::ios::app) << rows;
    list << layout.table << " " << columnList(layout) << "\n";
  }
  return list ? 0 : 1;
}

int writeCsv(const std::string& path, const std::string& dir) {
  std::vector<std::string> tables(kRecordTypeCount + 1);
  if (!appendRows(path, 1, tables)) return 1;
  return writeTables(tables, dir);
}

int writeWeek(const std::string& dir, int files, int hosts) {
  std::filesystem::create_directories(dir + "/files");
  std::filesystem::create_directories(dir + "/csv");
  std::vector<std::string> tables(kRecordTypeCount + 1);
  for (int n = 0; n < files; ++n) {
    SyntheticPlan plan;
    plan.hostId = 100000 + n % hosts;
    plan.start = 1700000000 + 10800LL * (n / hosts) + (n % hosts) * 10800LL / hosts;
    char name[32];
    std::snprintf(name, sizeof name, "/files/%06d.txt", n);
    std::string path = dir + name;
    std::ofstream(path, std::ios::binary) << syntheticResultFile(plan);
    if (!appendRows(path, n + 1, tables)) return 1;
    // Written as they grow, so that memory holds a few files' rows.
    if (n % 50 == 49 || n == files - 1) {
      if (writeTables(tables, dir + "/csv") != 0) return 1;
      for (std::string& rows : tables) rows.clear();
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "generate" && (argc == 3 || argc == 6)) {
    SyntheticPlan plan;
    if (argc == 6) {
      plan.cycles = std::atoi(argv[3]);
      plan.tasks = std::atoi(argv[4]);
      plan.samples = std::atoi(argv[5]);
    }
    std::ofstream(argv[2], std::ios::binary) << syntheticResultFile(plan);
    return 0;
  }
  if (command == "csv" && argc == 4) return writeCsv(argv[2], argv[3]);
  if (command == "week" && argc == 5) {
    return writeWeek(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  std::fprintf(stderr,
               "usage: bench_records generate FILE [CYCLES TASKS SAMPLES]\n"
               "       bench_records csv FILE DIR\n"
               "       bench_records week DIR FILES HOSTS\n");
  return 2;
}
