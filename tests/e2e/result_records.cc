#include "result_records.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

std::vector<std::string> resultLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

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
    if (fields.size() < 2) continue;
    if (prefix ? fields[1].compare(0, tag.size(), tag) == 0 : fields[1] == tag) {
      found.push_back(line);
    }
  }
  return found;
}

std::vector<int> cycleNumbers(const std::string& text) {
  std::vector<int> numbers;
  for (const std::string& line : resultLines(text)) {
    size_t at = line.find("): cycle");
    if (at == std::string::npos || line.find(';') != std::string::npos) continue;
    numbers.push_back(std::atoi(line.c_str() + at + 8));
  }
  return numbers;
}

std::vector<size_t> headerStarts(const std::string& text) {
  std::vector<size_t> starts;
  std::vector<std::string> lines = resultLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("): method 3;") != std::string::npos) starts.push_back(i);
  }
  return starts;
}

std::string summarize(const std::string& text) {
  std::ostringstream out;
  std::vector<int> cycles = cycleNumbers(text);
  std::set<std::string> seen;
  for (const std::string& line : recordsTagged(text, "resources")) {
    seen.insert(splitFields(line)[2]);
  }
  out << "cycles run: " << cycles.size() << "\n";
  out << "tasks seen: " << seen.size() << "\n";
  for (const std::string& name : seen) out << "  " << name << "\n";
  // The three series of a finished task follow one another: conso|wu,
  // check|wu, then occupation (which names no work unit).
  out << "series of the finished tasks (samples of memory, CPU time, disk):\n";
  std::string current;
  std::map<std::string, std::vector<size_t>> series;
  std::vector<std::string> order;
  for (const std::string& line : resultLines(text)) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() < 7) continue;
    // time; tag; five descriptor fields; then one field per sample
    size_t samples = fields.size() - 7;
    if (fields[1].rfind("conso|", 0) == 0) {
      current = fields[1].substr(6);
      order.push_back(current);
      series[current].push_back(samples);
    } else if (fields[1].rfind("check|", 0) == 0 ||
               (fields[1] == "occupation" && !current.empty())) {
      series[current].push_back(samples);
    }
  }
  for (const std::string& name : order) {
    out << "  " << name << ":";
    for (size_t samples : series[name]) out << " " << samples;
    out << "\n";
  }
  double up = 0;
  double down = 0;
  for (const std::string& line : recordsTagged(text, "upload")) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() > 7) up += std::atof(fields[7].c_str());
  }
  for (const std::string& line : recordsTagged(text, "download")) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() > 4) down += std::atof(fields[4].c_str());
  }
  char bytes[128];
  std::snprintf(bytes, sizeof bytes, "bytes uploaded by finished tasks: %.0f\n", up);
  out << bytes;
  std::snprintf(bytes, sizeof bytes, "bytes downloaded for finished tasks: %.0f\n", down);
  out << bytes;
  for (const std::string& line : recordsTagged(text, "New_wu")) {
    std::vector<std::string> fields = splitFields(line);
    if (fields.size() >= 5) {
      out << "new tasks: " << fields[4] << " of " << fields[2] << " / " << fields[3] << "\n";
    }
  }
  return out.str();
}
