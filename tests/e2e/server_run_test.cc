// Vantrel through BOINC's own server: the result the client uploads is
// validated and loaded by the daemon lines of README.md, and the records
// database holds every line of the file the server received, once.
#include "server_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "result_records.h"

namespace {

long long count(const std::string& database, const std::string& query) {
  return std::atoll(sqliteQuery(database, query).c_str());
}

// Tables with a `line` column: one per record type.
std::vector<std::string> recordTables(const std::string& database) {
  std::istringstream rows(
      sqliteQuery(database,
                  "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) c "
                  "WHERE m.type = 'table' AND c.name = 'line' ORDER BY m.name"));
  std::vector<std::string> tables;
  std::string name;
  while (std::getline(rows, name)) tables.push_back(name);
  return tables;
}

TEST(ServerRun, WholeRunIsValidatedAndLoadedOnceWithARowPerLine) {
  ServerSandbox sandbox;
  ASSERT_TRUE(sandbox.create()) << sandbox.failure();
  ServerRunPlan plan;
  ServerRunOutcome outcome;
  runServerScenario(sandbox, plan, outcome);
  ASSERT_TRUE(outcome.failure.empty()) << outcome.failure << "\n"
                                       << sandbox.diagnostics() << sandbox.project().log();
  const std::string& text = outcome.resultText;
  SCOPED_TRACE(text);
  EXPECT_EQ(outcome.result.validateState, 1);
  EXPECT_EQ(outcome.result.errorMask, 0);
  EXPECT_EQ(cycleNumbers(text).size(), static_cast<size_t>(plan.cycleCount));
  // The new job arrived through the scheduler in the middle of the run.
  EXPECT_EQ(recordsTagged(text, "New_wu").size(), 1u);

  std::string database = sandbox.project().recordsDatabase();
  std::string vantrel = resultOf(plan.vantrel);
  EXPECT_EQ(sqliteQuery(database, "SELECT result_name FROM result_file"), vantrel + "\n");
  EXPECT_EQ(count(database, "SELECT count(*) FROM result_error"), 0);
  // Each record type's table holds its lines of the file.
  struct Case {
    const char* tag;  // second field of the lines; ending in "|": its start
    const char* table;
  };
  const Case cases[] = {
      {"upload", "upload"},
      {"download", "download"},
      {"delai", "delai"},
      {"resources", "resources"},
      {"run", "run"},
      {"duree|", "duree"},
      {"conso|", "conso_series"},
      {"check|", "check_series"},
      {"New_wu", "new_wu"},
      {"Dl_app", "dl_app"},
      {"occupation", "occupation_series"},
      {"active_project", "active_project"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(count(database, std::string("SELECT count(DISTINCT line) FROM ") + c.table),
              static_cast<long long>(recordsTagged(text, c.tag).size()));
  }
  EXPECT_EQ(count(database, "SELECT count(*) FROM cycle"),
            static_cast<long long>(cycleNumbers(text).size()));
  // Every line of the file is in exactly one table.
  long long loaded = 0;
  for (const std::string& table : recordTables(database)) {
    loaded += count(database, "SELECT count(DISTINCT line) FROM " + table);
  }
  EXPECT_EQ(loaded, static_cast<long long>(resultLines(text).size()));
  EXPECT_EQ(count(database, "SELECT line_count FROM result_file"),
            static_cast<long long>(resultLines(text).size()));
}

}  // namespace
