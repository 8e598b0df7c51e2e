// Every record definition both ways: a line written by the application's
// writer (format::recordText) is read back by the project side's reader
// into the columns of its table, field by field. A definition that the
// writer and the reader take differently, or a table that lacks a column
// for a field, fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/record_text.h"
#include "records/reading/record_line.h"

namespace {

using namespace format;

const char* const kNull = "(null)";

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& mid,
                              const std::vector<std::string>& tail) {
  head.insert(head.end(), mid.begin(), mid.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

struct RoundTrip {
  std::string line;  // as the writer made it
  RecordType type;
  std::vector<std::string> values;  // kNull for a null value
};

TEST(RecordFormats, EveryWrittenRecordReadsBackIntoItsColumns) {
  const long long t = 1797418266;
  const std::string ts = std::to_string(t);
  // The descriptor's processor model holds a ";": it is read as a free text
  // where it stands alone (p_model), so the descriptor cases use one without.
  const std::string descriptor = "AMD EPYC 9;Sandbox Project;worker|Worker;x86_64-pc-linux-gnu;";
  const std::vector<std::string> d = {"AMD EPYC 9", "Sandbox Project",     "worker",
                                      "Worker",     "x86_64-pc-linux-gnu", ""};
  const std::vector<RoundTrip> cases = {
      {recordText<Method>("10:51:06 (7134):", 2098),
       RecordType::kMethod,
       {"10:51:06 (7134):", "2098"}},
      {recordText<LongueurWu>(10800), RecordType::kLongueurWu, {"10800"}},
      {recordText<CreditCycle>(7.0, 180), RecordType::kCreditCycle, {"7.000000", "180"}},
      {recordText<Cycle>("10:51:06 (7134):", 12), RecordType::kCycle, {"10:51:06 (7134):", "12"}},
      {recordText<HostId>(17), RecordType::kHostId, {"17"}},
      {recordText<ProcessorModel>("AMD EPYC; 9", 8, 4),
       RecordType::kProcessorModel,
       {"AMD EPYC; 9", "8", "4"}},
      {recordText<DisplayAdapter>("10de:1eb8", "Tesla; T4"),
       RecordType::kDisplayAdapter,
       {"10de:1eb8", "Tesla; T4"}},
      {recordText<Gpu>("NVIDIA", 0, "Tesla;T4", -1, 40, 1590),
       RecordType::kGpu,
       {"NVIDIA", "0", "Tesla;T4", "-1", "40", "1590"}},
      {recordText<Delai>(t, "Sandbox Project", AppName{"worker", "Worker"}, Digits{"1797418200"},
                         Digits{"1798023000"}),
       RecordType::kDelai,
       {ts, "Sandbox Project", "worker", "Worker", "1797418200", "1798023000"}},
      {recordText<Resources>(t, "wu_0", descriptor, "0.5 CPUs"), RecordType::kResources,
       with({ts, "wu_0"}, d, {"0.5 CPUs"})},
      {recordText<ActiveProject>(t, "Sandbox Project", "AMD EPYC 9", 5, 2098, "17"),
       RecordType::kActiveProject,
       {ts, "Sandbox Project", "AMD EPYC 9", "5", "2098", "17"}},
      {recordText<Projet>("http://127.0.0.1/sandbox/", "Sandbox; Project"),
       RecordType::kProjet,
       {"http://127.0.0.1/sandbox/", "Sandbox; Project"}},
      {recordText<Upload>(t, Collected{descriptor + ";4096.000000;12"}), RecordType::kUpload,
       with({ts}, d, {"4096.000000", "12"})},
      {recordText<Upload>(t, Collected{descriptor + ";4096.000000;"}), RecordType::kUpload,
       with({ts}, d, {"4096.000000", kNull})},
      {recordText<Download>(t, Collected{"Sandbox Project;worker|Worker;2048.000000;"}),
       RecordType::kDownload,
       {ts, "Sandbox Project", "worker", "Worker", "2048.000000", kNull, kNull}},
      {recordText<Download>(t, Collected{"Sandbox Project;worker|Worker;2048.000000;mt;12"}),
       RecordType::kDownload,
       {ts, "Sandbox Project", "worker", "Worker", "2048.000000", "mt", "12"}},
      {recordText<Conso>(t, "wu", Collected{descriptor + ";100;300;200"}), RecordType::kConso,
       with({ts, "wu"}, d, {"3", "300", "100;300;200"})},
      {recordText<Check>(t, "wu", Collected{descriptor + ";1|0;5|3"}), RecordType::kCheck,
       with({ts, "wu"}, d, {"2", "5", "3", "1|0;5|3"})},
      {recordText<Occupation>(t, Collected{descriptor + ";1.5;2.5"}), RecordType::kOccupation,
       with({ts}, d, {"2", "2.5", "1.5;2.5"})},
      {recordText<Duree>(t, "wu", Collected{descriptor + ";12;30"}), RecordType::kDuree,
       with({ts, "wu"}, d, {"12", "30"})},
      {recordText<RunAccounted>(t, "wu_0", descriptor, 1, "1 CPUs"), RecordType::kRun,
       with({ts, "wu_0"}, d, {"1", "1 CPUs", "0"})},
      {recordText<RunAccounted>(t, "wu_0", descriptor, 1, Absent{}), RecordType::kRun,
       with({ts, "wu_0"}, d, {"1", kNull, "0"})},
      {recordText<RunFinal>(t, Collected{"wu_0;" + descriptor}, 2, "0.5 CPUs"), RecordType::kRun,
       with({ts, "wu_0"}, d, {"2", "0.5 CPUs", "1"})},
      {recordText<RunFinal>(t, Collected{"wu_0;" + descriptor}, 2, Absent{}), RecordType::kRun,
       with({ts, "wu_0"}, d, {"2", kNull, "1"})},
      {recordText<NewWu>(t, Collected{"Sandbox Project;worker|Worker"}, 2),
       RecordType::kNewWu,
       {ts, "Sandbox Project", "worker", "Worker", "2"}},
      {recordText<DlApp>(t, Collected{"Sandbox Project;worker|Worker;8192.000000"}),
       RecordType::kDlApp,
       {ts, "Sandbox Project", "worker", "Worker", "8192.000000"}},
      {recordText<ActiveTask>(Collected{descriptor + ";1 CPUs"}), RecordType::kActiveTask,
       with({}, d, {"1 CPUs"})},
      {recordText<ActiveTask>(Collected{descriptor}), RecordType::kActiveTask,
       with({}, d, {kNull})},
  };
  for (const RoundTrip& c : cases) {
    ASSERT_FALSE(c.line.empty());
    ASSERT_EQ(c.line.back(), '\n') << c.line;
    std::string_view line(c.line.data(), c.line.size() - 1);
    Record record{};
    std::string reason;
    ASSERT_EQ(parseRecordLine(line, record, reason), LineMatch::kRecord) << c.line << reason;
    EXPECT_EQ(record.type, c.type) << c.line;
    // One value per column of the record's table.
    EXPECT_EQ(record.values.size(), layoutOf(c.type).columns.size()) << c.line;
    std::vector<std::string> read;
    for (const Value& v : record.values) read.push_back(v.null ? kNull : v.text);
    EXPECT_EQ(read, c.values) << c.line;
  }
}

// The line shapes, byte for byte, where the reader alone could not tell a
// wrong one: the separators around a stamp, a work unit, a log prefix, a
// tab, an empty field, an absent optional text and a trailing ";".
TEST(RecordFormats, LinesHaveTheirShapesByteForByte) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {recordText<Method>("10:51:06 (7134):", 2098), "10:51:06 (7134): method 3;2098\n"},
      {recordText<Cycle>("10:51:06 (7134):", 3), "10:51:06 (7134): cycle3\n"},
      {recordText<CreditCycle>(7.5, 2), "Credit_cycle;7.500000;2\n"},
      {recordText<Delai>(5LL, "P", AppName{"a", "A"}, Digits{"1"}, Digits{"2"}),
       "5;delai;P;a|A;;1;2\n"},
      {recordText<Duree>(5LL, "wu", Collected{"d;1;2"}), "5;duree|wu;d;1;2;\n"},
      {recordText<RunAccounted>(5LL, "r", "d", 1, Absent{}), "5;run;r;d;1;\n"},
      {recordText<RunFinal>(5LL, Collected{"r;d"}, 1, Absent{}), "5;run;r;d;1\n"},
      {recordText<ActiveTask>(Collected{"d;x"}), "Activetask\td;x\n"},
      {recordText<GpuMessage>("OpenCL: no platform\n"), "OpenCL: no platform\n"},
  };
  for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
}

}  // namespace
