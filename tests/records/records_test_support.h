// Helpers of the vantrel-records tests: the real program as a child process
// (through the tests' generic child runner, whose scratch directories and
// waiting they use too), and an independent count of the rows a result file
// must give.
#ifndef VANTREL_TESTS_RECORDS_RECORDS_TEST_SUPPORT_H
#define VANTREL_TESTS_RECORDS_RECORDS_TEST_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_dir.h"

// False in a sanitizer build, where a child's peak memory is mostly the
// sanitizer's: bounds on it are checked only where they mean something.
constexpr bool kMemoryMeasured = VANTREL_RECORDS_MEMORY_MEASURED != 0;

struct ToolResult {
  int status = -1;  // exit status, or -signal
  std::string standardError;
  long maxRssKib = 0;  // the child's peak resident memory
};

// Runs vantrel-records with args and waits (a test failure after 120 s).
ToolResult runTool(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment = {});
// Runs the release bundle's vantrel-assimilator the same way.
ToolResult runAssimilator(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment = {});
// Starts vantrel-records in the background (waitChildUsage waits for it);
// stderr goes to errorFile.
int startTool(const std::vector<std::string>& args, const std::string& errorFile);

std::string sourceData(const std::string& name);  // tests/data/records/name

// Rows each table must hold for text, counted from the lines with plain
// string tests (not with the reader): one per line (a series record is one
// row too). "lines" counts the complete lines.
std::map<std::string, long> expectedRows(const std::string& text);

// A real number field's text, whether it loads everywhere, and the value
// it loads as.
struct NumberCase {
  std::string text;
  bool loads;
  double value;
};
const std::vector<NumberCase>& numberCases();

// A well-formed result file of one run whose values no chart can show as
// they are: a task seen at time 10000000000000, finished tasks whose CPU
// time per elapsed time is 1e6 and 1e20, a peak working set of 2^63 - 1
// bytes, New_wu counts whose sum passes 2^63, and tasks more tasks than a
// timeline draws (all finished, with their series).
std::string hostileReportFile(int tasks);

// SQLite database db: the number sql answers, with params bound to ?1, ?2...
long long queryNumber(const std::string& db, const std::string& sql,
                      const std::vector<std::string>& params = {});
double queryReal(const std::string& db, const std::string& sql,
                 const std::vector<std::string>& params = {});
std::string queryText(const std::string& db, const std::string& sql,
                      const std::vector<std::string>& params = {});
// Every table's rows for result (all results when empty), with "lines" the
// sum of the file's line_count.
std::map<std::string, long> rowsIn(const std::string& db, const std::string& result = "");

struct Record;
// The line the application writes for record, rebuilt from its values' texts
// with the application's formats: a record read from a line must give the
// line back, nothing lost, nothing moved.
std::string formatRecord(const Record& record);

#endif
