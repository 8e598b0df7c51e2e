/*
 * Turns the text of a result file into lines and fields, finds records by their tag and condenses
 * a file into a short summary. The functions keep no state: resultLines and splitFields do the
 * cutting, and the searches and the summary build on them. Field positions in the summary come
 * from the record formats in format/record_formats.h, so they follow a change of layout there.
 */
#include "result_records.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "format/record_formats.h"

// A newline at the end adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> resultLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A line with n separators gives n + 1 fields, empty ones included: "a;b;" becomes "a", "b" and
// "". An empty line gives one empty field, so the result has at least one element.
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t end = line.find(';', start);
    fields.push_back(
        line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

std::vector<std::string> recordsTagged(const std::string& text, const std::string& tag) {
  std::vector<std::string> found;
  bool prefix = !tag.empty() && tag.back() == '|';
  for (const std::string& line : resultLines(text)) {
    std::vector<std::string> fields = splitFields(line);
    // Cycle lines have no ";" and thus no second field to compare.
    if (fields.size() < 2) continue;
    if (prefix ? fields[1].compare(0, tag.size(), tag) == 0 : fields[1] == tag) {
      found.push_back(line);
    }
  }
  return found;
}

std::vector<int> cycleNumbers(const std::string& text) {
  std::vector<int> numbers;
  const std::string mark = std::string("): ") + format::Cycle::name;
  for (const std::string& line : resultLines(text)) {
    size_t at = line.find(mark);
    // A line with a ";" is a record, even if the mark occurs in it. From "12:00:05 (77): cycle3",
    // the text after the mark gives 3.
    if (at == std::string::npos || line.find(';') != std::string::npos) continue;
    numbers.push_back(std::atoi(line.c_str() + at + mark.size()));
  }
  return numbers;
}

std::vector<size_t> headerStarts(const std::string& text) {
  std::vector<size_t> starts;
  std::vector<std::string> lines = resultLines(text);
  const std::string mark = std::string("): ") + format::Method::name + ";";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(mark) != std::string::npos) starts.push_back(i);
  }
  return starts;
}

std::string summarize(const std::string& text) {
  std::ostringstream out;
  std::vector<int> cycles = cycleNumbers(text);
  std::set<std::string> seen;
  for (const std::string& line : recordsTagged(text, format::Resources::name)) {
    // A task may have several resources records; the set counts its name once and lists the names
    // in sorted order.
    seen.insert(splitFields(line)[format::fieldIndex<format::Resources>("result_name")]);
  }
  out << "cycles run: " << cycles.size() << "\n";
  out << "tasks seen: " << seen.size() << "\n";
  for (const std::string& name : seen) out << "  " << name << "\n";
  // The three series of a finished task follow one another: conso|wu,
  // check|wu, then occupation (which names no work unit).
  out << "series of the finished tasks (samples of memory, CPU time, disk):\n";
  // Name from the latest conso record. An occupation record names no work unit, so its samples go
  // to this one; before the first conso record it is ignored.
  std::string current;
  std::map<std::string, std::vector<size_t>> series;
  // The map sorts by name; this list keeps the order in which the tasks finished in the file.
  std::vector<std::string> order;
  // time; tag; five descriptor fields; then one field per sample
  constexpr size_t first = format::fieldIndex<format::Conso>("working_set");
  // One offset serves all three series, so compilation stops if their layouts drift apart.
  static_assert(first == format::fieldIndex<format::Check>("cpu_time") &&
                first == format::fieldIndex<format::Occupation>("slot_kib"));
  const std::string conso = std::string(format::Conso::name) + "|";
  const std::string check = std::string(format::Check::name) + "|";
  for (const std::string& line : resultLines(text)) {
    std::vector<std::string> fields = splitFields(line);
    // Without this check the unsigned subtraction would wrap on a short line. A line of 10 fields,
    // 7 of them before the samples, has 3 samples.
    if (fields.size() < first) continue;
    size_t samples = fields.size() - first;
    if (fields[1].rfind(conso, 0) == 0) {
      current = fields[1].substr(conso.size());
      order.push_back(current);
      series[current].push_back(samples);
    } else if (fields[1].rfind(check, 0) == 0 ||
               (fields[1] == format::Occupation::name && !current.empty())) {
      series[current].push_back(samples);
    }
  }
  for (const std::string& name : order) {
    out << "  " << name << ":";
    // Prints the sample counts in file order, for example "half_wu: 4 4 4" for memory, CPU time
    // and disk.
    for (size_t samples : series[name]) out << " " << samples;
    out << "\n";
  }
  double up = 0;
  double down = 0;
  constexpr size_t output = format::fieldIndex<format::Upload>("output_bytes");
  for (const std::string& line : recordsTagged(text, format::Upload::name)) {
    std::vector<std::string> fields = splitFields(line);
    // A record too short to hold the byte count is left out of the sum.
    if (fields.size() > output) up += std::atof(fields[output].c_str());
  }
  constexpr size_t input = format::fieldIndex<format::Download>("input_bytes");
  for (const std::string& line : recordsTagged(text, format::Download::name)) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() > input) down += std::atof(fields[input].c_str());
  }
  char bytes[128];
  std::snprintf(bytes, sizeof bytes, "bytes uploaded by finished tasks: %.0f\n", up);
  out << bytes;
  std::snprintf(bytes, sizeof bytes, "bytes downloaded for finished tasks: %.0f\n", down);
  out << bytes;
  using format::NewWu;
  constexpr size_t count = format::fieldIndex<NewWu>("count");
  constexpr size_t project = format::fieldIndex<NewWu>("project");
  constexpr size_t app = format::fieldIndex<NewWu>("app");
  for (const std::string& line : recordsTagged(text, NewWu::name)) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() > count) {
      out << "new tasks: " << fields[count] << " of " << fields[project] << " / " << fields[app]
          << "\n";
    }
  }
  return out.str();
}
