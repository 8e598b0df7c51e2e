/*
 * Runs the built programs as child processes and gives tests two separate views of a result file:
 * what its text should load as, and what the database holds. expectedRows classifies the raw
 * lines, while rowsIn counts the loaded rows per table, and both use the same kind of map so a
 * test can compare them directly. formatRecord goes the other way, from a parsed record back to
 * its line. hostileReportFile makes input with extreme values. The query functions share one
 * routine that opens the database read-only, takes the first row and closes it again, so no
 * connection outlives a call.
 */
#include "records_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "records/reading/record_types.h"

// Returns the child's process id at once, without waiting. The caller has to wait for it, and
// errorFile must lie in a directory that outlives the child.
int startTool(const std::vector<std::string>& args, const std::string& errorFile) {
  ChildOptions options;
  options.errorFile = errorFile;
  return startChild(VANTREL_RECORDS_EXE, args, options);
}

namespace {

ToolResult runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& environment) {
  ScratchDir scratch;
  ChildOptions options;
  options.errorFile = scratch.file("stderr");
  options.environment = environment;
  int pid = startChild(program, args, options);
  ToolResult result;
  result.status = waitChildUsage(pid, 120, &result.maxRssKib);
  // -1000 stands for a child still running at the limit. It is killed and then reaped, so no
  // zombie stays behind. The status remains -1000, so a test expecting a normal exit status fails
  // on that too.
  if (result.status == -1000) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ADD_FAILURE() << program << " did not end within 120 s";
  }
  // Read into the result here because the file lies in scratch, which ends with this function.
  result.standardError = readFile(options.errorFile);
  return result;
}

}  // namespace

ToolResult runTool(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment) {
  return runProgram(VANTREL_RECORDS_EXE, args, environment);
}

ToolResult runAssimilator(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment) {
  return runProgram(std::string(VANTREL_BUNDLE_BIN) + "/vantrel-assimilator", args, environment);
}

std::string sourceData(const std::string& name) {
  return std::string(VANTREL_SOURCE_DIR) + "/tests/data/records/" + name;
}

std::map<std::string, long> expectedRows(const std::string& text) {
  std::map<std::string, long> rows;
  std::istringstream in(text);
  std::string line;
  bool hostBlock = false;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // no line feed: a cut last line, not loaded
    ++rows["lines"];
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ';');) f.push_back(field);
    // getline gives no field after a final separator: "a;b;" yields only a and b. The empty third
    // field is added by hand.
    if (!line.empty() && line.back() == ';') f.push_back("");
    auto starts = [&](const char* prefix) { return line.rfind(prefix, 0) == 0; };
    std::string table;
    // The order of these tests matters: the hostBlock branch takes whatever reaches it, so each
    // recognisable form must be tried first.
    if (line.find(" method 3;") != std::string::npos) {
      table = "method";
    } else if (line.find(';') == std::string::npos && line.find(" cycle") != std::string::npos &&
               line.find("): cycle") != std::string::npos) {
      table = "cycle";
    } else if (starts("Activetask\t")) {
      table = "activetask";
    } else if (starts("Longueur_wu;") || starts("Credit_cycle;") || starts("hostid;") ||
               starts("p_model;") || starts("edd;") || starts("projet;")) {
      table = f[0] == "Longueur_wu"    ? "longueur_wu"
              : f[0] == "Credit_cycle" ? "credit_cycle"
                                       : f[0];
    } else if (starts("GPU;")) {
      table = "gpu";
    } else if (f.size() > 1 && !f[0].empty() &&
               f[0].find_first_not_of("0123456789") == std::string::npos) {
      // Cuts a task name joined to the tag: "conso|t0" becomes "conso". A tag without '|' stays
      // whole, as substr then runs to the end.
      std::string tag = f[1].substr(0, f[1].find('|'));
      if (tag == "conso" || tag == "check" || tag == "occupation") {
        ++rows[tag + "_series"];
        // The continue skips the update of hostBlock at the loop's end, so it is cleared here.
        hostBlock = false;
        continue;
      }
      table = tag == "New_wu" ? "new_wu" : tag == "Dl_app" ? "dl_app" : tag;
    } else if (hostBlock) {
      table = "gpu_message";
    } else {
      table = "unknown";
    }
    // Free text counts as a gpu_message only right after a host line or another message. After
    // "hostid;9", two lines of plain text both count as messages; once a "projet;" line has
    // passed, the same text would be unknown.
    hostBlock = table == "hostid" || table == "p_model" || table == "edd" || table == "gpu" ||
                table == "gpu_message";
    ++rows[table];
  }
  return rows;
}

namespace {

// last is included, so joinValues(v, 0, 1) joins two values. It must be a valid index, as nothing
// checks it.
std::string joinValues(const std::vector<Value>& values, size_t first, size_t last,
                       const char* separator = ";") {
  std::string text;
  for (size_t i = first; i <= last; ++i) {
    if (i > first) text += separator;
    text += values[i].text;
  }
  return text;
}

// processor model;project;app|friendly name;platform;plan class
std::string descriptorAt(const std::vector<Value>& v, size_t first) {
  // Uses six values, so a caller's next one is at first + 6: after descriptorAt(v, 2) comes v[8].
  return v[first].text + ";" + v[first + 1].text + ";" + v[first + 2].text + "|" +
         v[first + 3].text + ";" + v[first + 4].text + ";" + v[first + 5].text;
}

std::string kindAt(const std::vector<Value>& v, size_t first) {
  return v[first].text + ";" + v[first + 1].text + "|" + v[first + 2].text;
}

// The packed samples, the series record's last value.
std::string samplesOf(const Record& r) { return ";" + r.values.back().text; }

}  // namespace

// Values are taken by position without a size check, so a record must carry the full set for its
// type, null ones included. A type outside the switch gives an empty string.
std::string formatRecord(const Record& r) {
  const std::vector<Value>& v = r.values;
  const std::string t = v.empty() ? "" : v[0].text;
  switch (r.type) {
    case RecordType::kMethod:
      return t + " method 3;" + v[1].text;
    case RecordType::kLongueurWu:
      return "Longueur_wu;" + t;
    case RecordType::kCreditCycle:
      return "Credit_cycle;" + joinValues(v, 0, 1);
    case RecordType::kCycle:
      return t + " cycle" + v[1].text;
    case RecordType::kHostId:
      return "hostid;" + t;
    case RecordType::kProcessorModel:
      return "p_model;" + joinValues(v, 0, 2);
    case RecordType::kDisplayAdapter:
      return "edd;" + joinValues(v, 0, 1);
    case RecordType::kGpu:
      return "GPU;" + joinValues(v, 0, 5);
    case RecordType::kGpuMessage:
      return t;
    case RecordType::kDelai:
      return t + ";delai;" + kindAt(v, 1) + ";;" + joinValues(v, 4, 5);
    case RecordType::kResources:
      return t + ";resources;" + v[1].text + ";" + descriptorAt(v, 2) + ";" + v[8].text;
    case RecordType::kActiveProject:
      return t + ";active_project;" + joinValues(v, 1, 5);
    case RecordType::kProjet:
      return "projet;" + joinValues(v, 0, 1);
    case RecordType::kUpload:
      return t + ";upload;" + descriptorAt(v, 1) + ";" + joinValues(v, 7, 8);
    case RecordType::kDownload:
      // The ';' after v[4] is written even when v[5] is null, and v[6] is then left out with it.
      return t + ";download;" + kindAt(v, 1) + ";" + v[4].text + ";" +
             (v[5].null ? "" : v[5].text + ";" + v[6].text);
    case RecordType::kConso:
      return t + ";conso|" + v[1].text + ";" + descriptorAt(v, 2) + samplesOf(r);
    case RecordType::kCheck:
      return t + ";check|" + v[1].text + ";" + descriptorAt(v, 2) + samplesOf(r);
    case RecordType::kOccupation:
      // No task name here, so the descriptor starts at value 1, not 2 as in the two series above.
      return t + ";occupation;" + descriptorAt(v, 1) + samplesOf(r);
    case RecordType::kDuree:
      return t + ";duree|" + v[1].text + ";" + descriptorAt(v, 2) + ";" + joinValues(v, 8, 9) + ";";
    case RecordType::kRun:
      // An optional v[9] brings its own separator, and the line ends in ';' unless v[10] is "1".
      // This keeps apart "3;1 CPUs" and "3;1 CPUs;", which differ only in that last character.
      return t + ";run;" + v[1].text + ";" + descriptorAt(v, 2) + ";" + v[8].text +
             (v[9].null ? "" : ";" + v[9].text) + (v[10].text == "1" ? "" : ";");
    case RecordType::kNewWu:
      return t + ";New_wu;" + kindAt(v, 1) + ";" + v[4].text;
    case RecordType::kDlApp:
      return t + ";Dl_app;" + kindAt(v, 1) + ";" + v[4].text + ";";
    case RecordType::kActiveTask:
      return "Activetask\t" + descriptorAt(v, 0) + (v[6].null ? "" : ";" + v[6].text);
  }
  return "";
}

std::string hostileReportFile(int tasks) {
  // Ends with ';' for an empty plan class, so adding ";1 CPUs" gives the ";;" of an empty field.
  const std::string descriptor = ";cpu;P;app|App;x86_64-pc-linux-gnu;";
  std::string text =
      "10:00:00 (100): method 3;2098\nLongueur_wu;40\nCredit_cycle;7.000000;8\n"
      "10:00:00 (100): cycle1\nhostid;9\np_model;cpu;4;4\n";
  const long long start = 1797418000;
  for (int i = 0; i < tasks; ++i) {
    std::string name = "t" + std::to_string(i);
    text += std::to_string(start + i) + ";resources;" + name + descriptor + ";1 CPUs\n";
  }
  text += "10:00:05 (100): cycle2\n";
  // This task gets no run line below, so it stays unfinished and comes on top of the tasks asked
  // for.
  text += "10000000000000;resources;far_future" + descriptor + ";1 CPUs\n";
  for (int i = 0; i < tasks; ++i) {
    std::string name = "t" + std::to_string(i);
    std::string t = std::to_string(start + 100 + i);
    // Elapsed time is 1.000000 in each duree line, so the CPU time is also the ratio: 1000000 / 1
    // = 1e6 for t0. The special values sit on tasks 0, 1 and 2, so tasks must be at least 3 to get
    // them all.
    std::string cpu = i == 0 ? "1000000" : i == 1 ? "1e20" : "2.5";
    std::string workingSet = i == 2 ? "9223372036854775807" : "1048576";
    text += t + ";conso|" + name + descriptor + ";" + workingSet + ";" + workingSet + "\n";
    text += t + ";duree|" + name + descriptor + ";" + cpu + ";1.000000;\n";
    text += t + ";run;" + name + descriptor + ";3;1 CPUs;\n";
  }
  // Two counts for the same application: each fits a signed 64-bit integer, but their sum, 2^64 -
  // 2 or about 1.8447e19, does not.
  text += std::to_string(start + 50) + ";New_wu;P;app|App;9223372036854775807\n";
  text += std::to_string(start + 60) + ";New_wu;P;app|App;9223372036854775807\n";
  return text;
}

namespace {

// Runs sql on db with params bound to ?1, ?2... and hands its first row to
// read; a failure to prepare or a query without a row fails the test.
void queryFirstRow(const std::string& db, const std::string& sql,
                   const std::vector<std::string>& params,
                   const std::function<void(sqlite3_stmt*)>& read) {
  sqlite3* handle = nullptr;
  // Read-only, so a wrong path fails instead of creating an empty database.
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  bool prepared = sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
  for (size_t i = 0; prepared && i < params.size(); ++i) {
    // Parameters count from 1, hence i + 1. Each is bound as text: comparing with an integer
    // column still works through the column's affinity, but an expression such as count(*) has
    // none and would not equal the text "3".
    sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
  }
  if (prepared && sqlite3_step(statement) == SQLITE_ROW) {
    // Must run before the finalize below, which ends the life of any text pointer taken from the
    // row.
    read(statement);
  } else {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle);
  }
  // Finalized before closing, since sqlite3_close refuses a connection with open statements. On a
  // statement that was not prepared this does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(handle);
}

}  // namespace

long long queryNumber(const std::string& db, const std::string& sql,
                      const std::vector<std::string>& params) {
  // -1 remains only when there is no row, which also fails the test. A row holding NULL gives 0.
  long long value = -1;
  queryFirstRow(db, sql, params, [&](sqlite3_stmt* row) { value = sqlite3_column_int64(row, 0); });
  return value;
}

double queryReal(const std::string& db, const std::string& sql,
                 const std::vector<std::string>& params) {
  double value = -1;
  queryFirstRow(db, sql, params, [&](sqlite3_stmt* row) { value = sqlite3_column_double(row, 0); });
  return value;
}

std::string queryText(const std::string& db, const std::string& sql,
                      const std::vector<std::string>& params) {
  std::string value;
  queryFirstRow(db, sql, params, [&](sqlite3_stmt* row) {
    // NULL comes back as a null pointer, which a std::string cannot be built from; the value then
    // stays empty.
    const unsigned char* text = sqlite3_column_text(row, 0);
    if (text != nullptr) value = reinterpret_cast<const char*>(text);
  });
  return value;
}

// Every table's rows for result (all results when empty), with "lines" the
// sum of the file's line_count.
std::map<std::string, long> rowsIn(const std::string& db, const std::string& result) {
  std::map<std::string, long> rows;
  // ?1 appears twice but is one parameter, bound once. Table names cannot be parameters, so they
  // are joined into the SQL below.
  const std::string files = "SELECT file_id FROM result_file WHERE ?1 = '' OR result_name = ?1";
  for (const RecordLayout& layout : recordLayouts()) {
    long count = static_cast<long>(queryNumber(
        db,
        std::string("SELECT count(*) FROM ") + layout.table + " WHERE file_id IN (" + files + ")",
        {result}));
    // Empty tables get no entry, as expectedRows has none for tables it met no line for; a zero
    // here would make equal contents compare as different.
    if (count > 0) rows[layout.table] = count;
  }
  long lines = static_cast<long>(queryNumber(
      db, "SELECT coalesce(sum(line_count), 0) FROM result_file WHERE file_id IN (" + files + ")",
      {result}));
  if (lines > 0) rows["lines"] = lines;
  return rows;
}
