#include "result_file_check.h"

#include <map>
#include <regex>
#include <set>

namespace {

const std::regex kClockHeader(R"(\d\d:\d\d:\d\d \(\d+\): method 3;-?\d+)");
const std::regex kCycleMarker(R"(\d\d:\d\d:\d\d \(\d+\): cycle(\d+))");

// Lines with a fixed shape outside the host block, by their first field.
const std::map<std::string, std::regex> kUnstampedForms = {
    {"Longueur_wu", std::regex(R"(Longueur_wu;-?\d+)")},
    {"Credit_cycle", std::regex(R"(Credit_cycle;-?\d+\.\d{6};-?\d+)")},
    {"projet", std::regex(R"(projet;[^;]*;[^;]*)")},
};

// Records stamped with a time, by their tag (the second field, up to a "|").
const std::map<std::string, std::regex> kStampedForms = {
    {"delai", std::regex(R"(\d+;delai;[^;]*;[^;]*\|[^;]*;;-?\d+;-?\d+)")},
    {"resources", std::regex(R"(\d+;resources;([^;]*;){6}.*)")},
    {"active_project", std::regex(R"(\d+;active_project;[^;]*;[^;]*;-?\d+;-?\d+;[^;]*)")},
    {"upload", std::regex(R"(\d+;upload;([^;]*;){5}\d+\.\d{6};[^;]*)")},
    {"download", std::regex(R"(\d+;download;[^;]*;[^;]*;\d+\.\d{6};([^;]*;[^;]*)?)")},
    {"conso", std::regex(R"(\d+;conso\|[^;]*;([^;]*;){4}[^;]*(;.*)?)")},
    {"check", std::regex(R"(\d+;check\|[^;]*;([^;]*;){4}[^;]*(;.*)?)")},
    {"occupation", std::regex(R"(\d+;occupation;([^;]*;){4}[^;]*(;.*)?)")},
    {"duree", std::regex(R"(\d+;duree\|[^;]*;([^;]*;){5}[^;]*;[^;]*;)")},
    {"run", std::regex(R"(\d+;run;([^;]*;){6}-?\d+(;.*)?)")},
    {"New_wu", std::regex(R"(\d+;New_wu;[^;]*;[^;]*;-?\d+)")},
    {"Dl_app", std::regex(R"(\d+;Dl_app;[^;]*;[^;]*;\d+\.\d{6};)")},
};

// The host stage's lines: identity, processor, adapters, GPUs and the free
// text of the GPU detection, which follows them.
const std::regex kHostId(R"(hostid;-?\d+)");

bool opensHostBlock(const std::string& line) {
  return line.compare(0, 7, "hostid;") == 0 && std::regex_match(line, kHostId);
}

bool knownForm(const std::string& line) {
  if (line.compare(0, 11, "Activetask\t") == 0) return true;
  size_t first = line.find(';');
  if (first == std::string::npos) return false;
  std::string head = line.substr(0, first);
  auto unstamped = kUnstampedForms.find(head);
  if (unstamped != kUnstampedForms.end()) return std::regex_match(line, unstamped->second);
  if (head.empty() || head.find_first_not_of("0123456789") != std::string::npos) return false;
  size_t tagEnd = line.find_first_of(";|", first + 1);
  if (tagEnd == std::string::npos) return false;
  auto stamped = kStampedForms.find(line.substr(first + 1, tagEnd - first - 1));
  return stamped != kStampedForms.end() && std::regex_match(line, stamped->second);
}

std::string workUnitOf(const std::string& result) {
  size_t cut = result.rfind('_');
  return cut == std::string::npos ? result : result.substr(0, cut);
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t end = line.find(';', start);
    fields.push_back(line.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

}  // namespace

ResultFileView viewResultFile(const std::string& text) {
  ResultFileView view;
  view.endsWithLineFeed = text.empty() || text.back() == '\n';
  std::string line;
  for (char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    view.lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) view.lines.push_back(line);

  bool inHostBlock = false;
  for (const std::string& current : view.lines) {
    std::smatch match;
    bool prefixed = current.size() > 11 && current[2] == ':' && current[5] == ':';
    if (prefixed && std::regex_match(current, kClockHeader)) {
      view.episodes.emplace_back();
      inHostBlock = false;
      continue;
    }
    if (prefixed && std::regex_match(current, match, kCycleMarker)) {
      int number = std::stoi(match[1]);
      if (view.episodes.empty()) view.episodes.emplace_back();
      view.episodes.back().cycles.push_back(number);
      view.cycles.push_back(number);
      inHostBlock = false;
      continue;
    }
    if (opensHostBlock(current)) {
      inHostBlock = true;
      continue;
    }
    if (knownForm(current)) {
      inHostBlock = false;
      continue;
    }
    if (inHostBlock) continue;
    if (view.malformed.empty()) view.malformed = current;
  }
  if (!view.endsWithLineFeed && view.malformed.empty()) view.malformed = view.lines.back();
  return view;
}

std::string cycleSequenceFault(const ResultFileView& view) {
  int previous = 0;
  bool first = true;
  for (size_t e = 0; e < view.episodes.size(); ++e) {
    const std::vector<int>& cycles = view.episodes[e].cycles;
    for (size_t i = 0; i < cycles.size(); ++i) {
      int n = cycles[i];
      std::string where = "episode " + std::to_string(e + 1) + ": cycle " + std::to_string(n) +
                          " after cycle " + std::to_string(previous);
      if (first) {
        if (n != 1) return where + " (a task starts with cycle 1)";
        first = false;
      } else if (i == 0) {
        if (n != previous && n != previous + 1) return where + " (resumed out of sequence)";
      } else if (n != previous + 1) {
        return where + " (not consecutive inside one process)";
      }
      previous = n;
    }
  }
  return "";
}

std::vector<std::string> identifiedResults(const ResultFileView& view) {
  std::set<std::string> names;
  for (const std::string& line : view.lines) {
    std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() > 2 && fields[1] == "resources") names.insert(fields[2]);
  }
  return {names.begin(), names.end()};
}

std::vector<std::string> accountedWorkUnits(const ResultFileView& view) {
  std::vector<std::string> units;
  for (const std::string& line : view.lines) {
    std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() < 3) continue;
    const std::string& tag = fields[1];
    for (const char* series : {"conso|", "check|", "duree|"}) {
      std::string prefix = series;
      if (tag.compare(0, prefix.size(), prefix) == 0) units.push_back(tag.substr(prefix.size()));
    }
    // The accounting's run record ends with ";"; the final phase's does not.
    if (tag == "run" && line.back() == ';') units.push_back(workUnitOf(fields[2]));
  }
  return units;
}
