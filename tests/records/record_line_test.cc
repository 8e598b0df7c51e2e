// One line at a time: every record type the application writes, with the
// names it meets in real files, and the faults a line can have.
#include "records/reading/record_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Holds no ";", because a descriptor is split at each one. Only where the model has a record of
// its own, as in p_model, can it contain them.
const std::string kModel = "AMD EPYC [Family 26 Model 2 Stepping 1]";
// Five fields that become six columns: "worker|Worker" splits at its bar, and the ";" at the end
// leaves the fifth field empty. Cases append the next field with another ";", so ";5" after it
// gives "gnu;;5".
const std::string kDescriptor = kModel + ";Sandbox Project;worker|Worker;x86_64-pc-linux-gnu;";
// The descriptor's six columns (application and friendly name apart).
const std::vector<std::string> kDescriptorValues = {kModel,   "Sandbox Project",     "worker",
                                                    "Worker", "x86_64-pc-linux-gnu", ""};

// Takes a by value and returns it extended, so calls can be nested to put columns before and after
// the descriptor's.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A line and the table row it must become. samples stays empty for records that are not a series,
// and the sample check is then skipped.
struct GoodLine {
  std::string line;
  std::string table;
  std::vector<std::string> values;   // "NULL" for a null value
  std::vector<std::string> samples;  // a series' packed samples, each one's values joined by ","
};

// Joins the row into one text so that a failure shows it whole, with nulls visible. A comma inside
// a value would blur the borders, which is why the number of values is checked apart from this.
std::string valuesOf(const std::vector<Value>& values) {
  std::string text;
  for (const Value& v : values) text += (text.empty() ? "" : ",") + (v.null ? "NULL" : v.text);
  return text;
}

TEST(RecordLine, ReadsEveryRecordTypeIntoItsColumns) {
  // Quotes, brackets and UTF-8 characters of two and three bytes, which must come through
  // unchanged.
  const std::string oddProject = "Proj 'single' \"double\" [0] (p) \xc3\xa9\xe4\xb8\xad";
  // Has a "|" of its own. In "conso|" plus this name only the first bar ends the tag, and the
  // later one stays in the work unit.
  const std::string oddWorkUnit = "wu'q\"[0]|x') or ('1'='1\xc3\xa9";
  // A series line ends in derived columns: the number of samples, the greatest value of each part,
  // then the samples as written. So "0|0;12|10" gives 2, 12, 10 and "0|0;12|10". For run records
  // the last column is 0 when the line ends with ";" and 1 when it does not: "5;1 CPUs;" gives 5,
  // "1 CPUs", 0, and "6" alone gives 6, NULL, 1. In a download line, an empty field followed by
  // another is an empty text, while fields that are missing at the end are null.
  const std::vector<GoodLine> cases = {
      {"10:51:06 (7134): method 3;2098", "method", {"10:51:06 (7134):", "2098"}, {}},
      {"time() failed method 3;0", "method", {"time() failed", "0"}, {}},
      {"Longueur_wu;40", "longueur_wu", {"40"}, {}},
      {"Credit_cycle;7.000000;8", "credit_cycle", {"7.000000", "8"}, {}},
      {"10:51:11 (7134): cycle2", "cycle", {"10:51:11 (7134):", "2"}, {}},
      {"hostid;4242", "hostid", {"4242"}, {}},
      {"p_model;" + kModel + ";2;2", "p_model", {kModel, "2", "2"}, {}},
      // A processor model with ";" keeps them: the counts are the last fields.
      {"p_model;odd;model;8;4", "p_model", {"odd;model", "8", "4"}, {}},
      {"edd;PCI\\VEN_10DE&DEV_1E87;NVIDIA GeForce; RTX",
       "edd",
       {"PCI\\VEN_10DE&DEV_1E87", "NVIDIA GeForce; RTX"},
       {}},
      {"GPU;ATI/AMD;1;Radeon;HD 5870;8;20;850",
       "gpu",
       {"ATI/AMD", "1", "Radeon;HD 5870", "8", "20", "850"},
       {}},
      {"1797418266;delai;" + oddProject +
           ";app'\"[1]\xc3\xbc|Friendly \"x\" [y];;1797418265;1798023065",
       "delai",
       {"1797418266", oddProject, "app'\"[1]\xc3\xbc", "Friendly \"x\" [y]", "1797418265",
        "1798023065"},
       {}},
      {"1797418266;resources;full_wu_0;" + kDescriptor + ";1 CPUs",
       "resources",
       join(join({"1797418266", "full_wu_0"}, kDescriptorValues), {"1 CPUs"}),
       {}},
      {"1797418266;active_project;Sandbox Project;" + kModel + ";2;2097;4242",
       "active_project",
       {"1797418266", "Sandbox Project", kModel, "2", "2097", "4242"},
       {}},
      {"projet;http://127.0.0.1/sandbox/;Sandbox Project",
       "projet",
       {"http://127.0.0.1/sandbox/", "Sandbox Project"},
       {}},
      {"1797418302;upload;" + kDescriptor + ";50000.000000;13.861720",
       "upload",
       join(join({"1797418302"}, kDescriptorValues), {"50000.000000", "13.861720"}),
       {}},
      {"1797418302;download;Sandbox Project;worker|Worker;5000.000000;;13.861720",
       "download",
       {"1797418302", "Sandbox Project", "worker", "Worker", "5000.000000", "", "13.861720"},
       {}},
      // Not completed: ends with ";".
      {"1797418302;download;Sandbox Project;worker|Worker;5000.000000;",
       "download",
       {"1797418302", "Sandbox Project", "worker", "Worker", "5000.000000", "NULL", "NULL"},
       {}},
      {"1797418302;conso|" + oddWorkUnit + ";" + kDescriptor + ";0;23040000",
       "conso_series",
       join(join({"1797418302", oddWorkUnit}, kDescriptorValues), {"2", "23040000", "0;23040000"}),
       {"0", "23040000"}},
      {"1797418302;check|full_wu;" + kDescriptor + ";0|0;12|10",
       "check_series",
       join(join({"1797418302", "full_wu"}, kDescriptorValues), {"2", "12", "10", "0|0;12|10"}),
       {"0,0", "12,10"}},
      {"1797418302;occupation;" + kDescriptor + ";5.96387;1.5e+06",
       "occupation_series",
       join(join({"1797418302"}, kDescriptorValues), {"2", "1.5e+06", "5.96387;1.5e+06"}),
       {"5.96387", "1.5e+06"}},
      {"1797418302;duree|full_wu;" + kDescriptor + ";13.861720;29.224052;",
       "duree",
       join(join({"1797418302", "full_wu"}, kDescriptorValues), {"13.861720", "29.224052"}),
       {}},
      // The four run records: accounting (ends with ";") and final phase, each
      // with or without the resources text.
      {"1797418302;run;full_wu_0;" + kDescriptor + ";5;1 CPUs;",
       "run",
       join(join({"1797418302", "full_wu_0"}, kDescriptorValues), {"5", "1 CPUs", "0"}),
       {}},
      {"1797418302;run;full_wu_0;" + kDescriptor + ";5;",
       "run",
       join(join({"1797418302", "full_wu_0"}, kDescriptorValues), {"5", "NULL", "0"}),
       {}},
      {"1797418312;run;new_wu_0;" + kDescriptor + ";6;1 CPUs",
       "run",
       join(join({"1797418312", "new_wu_0"}, kDescriptorValues), {"6", "1 CPUs", "1"}),
       {}},
      {"1797418312;run;new_wu_0;" + kDescriptor + ";6",
       "run",
       join(join({"1797418312", "new_wu_0"}, kDescriptorValues), {"6", "NULL", "1"}),
       {}},
      {"1797418317;New_wu;Sandbox Project;worker|Worker;1",
       "new_wu",
       {"1797418317", "Sandbox Project", "worker", "Worker", "1"},
       {}},
      {"1797418312;Dl_app;Sandbox Project;vantrel|Vantrel;7146840.000000;",
       "dl_app",
       {"1797418312", "Sandbox Project", "vantrel", "Vantrel", "7146840.000000"},
       {}},
      {"Activetask\t" + kDescriptor + ";0.01 CPUs",
       "activetask",
       join(kDescriptorValues, {"0.01 CPUs"}),
       {}},
      {"Activetask\t" + kDescriptor, "activetask", join(kDescriptorValues, {"NULL"}), {}},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.line);
    Record record{};
    std::string reason;
    ASSERT_EQ(parseRecordLine(c.line, record, reason), LineMatch::kRecord) << reason;
    EXPECT_STREQ(layoutOf(record.type).table, c.table.c_str());
    std::string expected;
    // Joined by the same rule as valuesOf, down to adding no comma while the text is still empty,
    // so both sides stay comparable.
    for (const std::string& v : c.values) expected += (expected.empty() ? "" : ",") + v;
    EXPECT_EQ(valuesOf(record.values), expected);
    ASSERT_EQ(record.values.size(), layoutOf(record.type).columns.size());
    if (!c.samples.empty()) {
      std::vector<std::string> samples;
      // The packed samples are the last column of each series table.
      std::string packed = record.values.back().text;
      // The "<=" lets a ";" at the end count as one more, empty sample. For "0|0;12|10", 9 bytes
      // long, the first end is 3 and the next start 4; the second end is 9 and the start 10 stops
      // the loop.
      for (size_t start = 0; start <= packed.size();) {
        size_t end = std::min(packed.find(';', start), packed.size());
        std::string sample = packed.substr(start, end - start);
        // Gives the form used in GoodLine: "12|10" becomes "12,10".
        std::replace(sample.begin(), sample.end(), '|', ',');
        samples.push_back(sample);
        start = end + 1;
      }
      EXPECT_EQ(samples, c.samples);
    }
  }
}

TEST(RecordLine, NumbersAreParsedForTheirColumns) {
  // Used again for every line of this test, so each parse has to replace what the one before left
  // in them.
  Record record{};
  std::string reason;
  ASSERT_EQ(parseRecordLine("1797418302;check|w;" + kDescriptor + ";-3|7", record, reason),
            LineMatch::kRecord);
  // Columns of a check record: 0 is the time, 1 the work unit, 2 to 7 the descriptor, and 8
  // onwards the values derived from the samples.
  EXPECT_EQ(record.values[0].integer, 1797418302);
  // Count, greatest CPU time and checkpointed CPU time, packed samples.
  EXPECT_EQ(record.values[8].integer, 1);
  // A lone negative sample is its own maximum; a search that began at 0 would give 0 here.
  EXPECT_EQ(record.values[9].integer, -3);
  EXPECT_EQ(record.values[10].integer, 7);
  EXPECT_EQ(record.values[11].text, "-3|7");
  // The greatest value of each part is the first sample that no later one
  // exceeds, across the whole range of the column.
  struct Series {
    std::string line;
    std::vector<std::string> greatest;  // texts
    std::vector<double> values;
  };
  // The conso line spans the whole signed 64-bit range. In the check line each part has its own
  // maximum: 8 comes from the second sample and 12 from the third, and "08" does not replace "8"
  // because it is equal, not greater. Likewise "2.5e3" stays when 2500 follows it.
  const std::vector<Series> series = {
      {"1797418302;conso|w;" + kDescriptor + ";5;-9223372036854775808;9223372036854775807;7",
       {"9223372036854775807"},
       {9223372036854775807.0}},
      {"1797418302;check|w;" + kDescriptor + ";3|9;8|1;08|12", {"8", "12"}, {8, 12}},
      {"1797418302;occupation;" + kDescriptor + ";1.5;2.5e3;2500;-0", {"2.5e3"}, {2500}},
  };
  for (const Series& c : series) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(parseRecordLine(c.line, record, reason), LineMatch::kRecord) << reason;
    // Steps back over the packed samples and the maxima before them. A check record has 12 values
    // and two maxima, so at is 12 - 1 - 2 = 9.
    size_t at = record.values.size() - 1 - c.greatest.size();
    for (size_t i = 0; i < c.greatest.size(); ++i) {
      const Value& v = record.values[at + i];
      // The text is the exact check. Near the ends of the 64-bit range neighbouring integers
      // become the same double, so the numeric comparison below could not tell them apart.
      EXPECT_EQ(v.text, c.greatest[i]);
      EXPECT_EQ(record.type == RecordType::kOccupation ? v.real : static_cast<double>(v.integer),
                c.values[i]);
    }
  }
  ASSERT_EQ(parseRecordLine("Credit_cycle;7.250000;8", record, reason), LineMatch::kRecord);
  // 7.25 has an exact binary form, so rounding plays no part.
  EXPECT_DOUBLE_EQ(record.values[0].real, 7.25);
}

// A line that must not become a record. Only a part of the reason is given, so the rest of its
// wording can change without touching these cases.
struct BadLine {
  std::string line;
  LineMatch match;
  std::string reason;  // a part of the reason
};

TEST(RecordLine, RejectsWrongFieldsAndUnknownLines) {
  // Unknown tag means that the line fits no record type; malformed means that the type was
  // recognised but a field is wrong. So "17974x" in place of the time makes a delai line unknown,
  // while "soon" in a later field makes it malformed. 9223372036854775808 is one above the largest
  // signed 64-bit integer and -9223372036854775809 one below the smallest. 1e-400 is too small for
  // a double and must not pass as 0. "0x1p3" and "nan" are forms that strtod would take, yet a
  // credit refuses them.
  const std::vector<BadLine> cases = {
      {"1797418266;delai;P;a|A;;1;2;3", LineMatch::kMalformed, "delai record has 8 fields"},
      {"1797418266;resources;r;" + kDescriptor, LineMatch::kMalformed, "has 8 fields, expected 9"},
      {"1797418266;delai;P;noBar;;1;2", LineMatch::kMalformed, "application field without"},
      {"1797418266;delai;P;a|A;;soon;2", LineMatch::kMalformed, "received is not an integer"},
      {"17974x;delai;P;a|A;;1;2", LineMatch::kUnknownTag, ""},
      {"Longueur_wu;forty", LineMatch::kMalformed, "seconds is not an integer"},
      {"Credit_cycle;0x1p3;8", LineMatch::kMalformed, "credit is not a number"},
      {"Credit_cycle;nan;8", LineMatch::kMalformed, "credit is not a number"},
      {"1797418302;conso|w;" + kDescriptor + ";12;x", LineMatch::kMalformed,
       "working-set sample is not an integer"},
      {"1797418302;check|w;" + kDescriptor + ";12", LineMatch::kMalformed, "without \"|\""},
      {"1797418302;conso;" + kDescriptor + ";12", LineMatch::kMalformed, "without its work unit"},
      {"1797418302;conso|w;" + kDescriptor, LineMatch::kMalformed, "at least 8"},
      {"1797418302;duree|w;" + kDescriptor + ";1;2", LineMatch::kMalformed, "ending in"},
      {"1797418302;run;r;" + kDescriptor + ";5;1 CPUs;x;", LineMatch::kMalformed, "9 to 11"},
      {"1797418302;frobnicate;x", LineMatch::kUnknownTag, ""},
      {"No NVIDIA library found", LineMatch::kUnknownTag, ""},
      {"", LineMatch::kUnknownTag, ""},
      {"10:51:06 (x): method 3;2098", LineMatch::kMalformed, "bad time and process prefix"},
      {"10:51:11 (7134): cycleX", LineMatch::kUnknownTag, ""},
      {"Activetask\tonly;three;fields", LineMatch::kMalformed, "Activetask record has 3"},
      {"1797418266;delai;P;a|A;;99999999999999999999;2", LineMatch::kMalformed, "not an integer"},
      {"1797418266;delai;P;a|A;;9223372036854775808;2", LineMatch::kMalformed,
       "received is out of range"},
      {"1797418302;conso|w;" + kDescriptor + ";12;-9223372036854775809", LineMatch::kMalformed,
       "working-set sample is out of range"},
      {"1797418302;check|w;" + kDescriptor + ";1|2;3|x", LineMatch::kMalformed,
       "checkpoint CPU time sample is not an integer"},
      {"1797418302;check|w;" + kDescriptor + ";1|2;9223372036854775808|1", LineMatch::kMalformed,
       "CPU time sample is out of range"},
      {"1797418302;occupation;" + kDescriptor + ";12;1e-400", LineMatch::kMalformed,
       "slot size sample is out of range"},
      {"1797418302;occupation;" + kDescriptor + ";12;1.5e-", LineMatch::kMalformed,
       "slot size sample is not a number"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.line);
    Record record{};
    std::string reason;
    EXPECT_EQ(parseRecordLine(c.line, record, reason), c.match);
    // A search for an empty part succeeds at position 0, so for such a case the match alone
    // decides.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

TEST(RecordLine, MessagesQuoteOnlyPrintableBytes) {
  // The quote and the backslash are printable but escaped as well, so a quoted text cannot be
  // mistaken for its own delimiters or escapes. The two bytes of a UTF-8 character are escaped one
  // by one.
  EXPECT_EQ(quoteForMessage("a\"b\\\xc3\xa9\x01"), "a\\x22b\\x5c\\xc3\\xa9\\x01");
  // Of 70 characters the first 60 are kept, and the dots come on top of them, making 63.
  EXPECT_EQ(quoteForMessage(std::string(70, 'x')), std::string(60, 'x') + "...");
}

}  // namespace
