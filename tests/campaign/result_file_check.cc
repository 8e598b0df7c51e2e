#include "result_file_check.h"

#include <regex>
#include <set>

namespace {

const std::regex kClockHeader(R"(\d\d:\d\d:\d\d \(\d+\): method 3;-?\d+)");
const std::regex kCycleMarker(R"(\d\d:\d\d:\d\d \(\d+\): cycle(\d+))");

// Lines with a fixed shape outside the host block.
const std::regex kFixedForms[] = {
    std::regex(R"(Longueur_wu;-?\d+)"),
    std::regex(R"(Credit_cycle;-?\d+\.\d{6};-?\d+)"),
    std::regex(R"(projet;[^;]*;[^;]*)"),
    std::regex("Activetask\t.*"),
    // Records stamped with a time: the tag decides the rest.
    std::regex(R"(\d+;delai;[^;]*;[^;]*\|[^;]*;;-?\d+;-?\d+)"),
    std::regex(R"(\d+;resources;([^;]*;){6}.*)"),
    std::regex(R"(\d+;active_project;[^;]*;[^;]*;-?\d+;-?\d+;[^;]*)"),
    std::regex(R"(\d+;upload;([^;]*;){5}\d+\.\d{6};[^;]*)"),
    std::regex(R"(\d+;download;[^;]*;[^;]*;\d+\.\d{6};([^;]*;[^;]*)?)"),
    std::regex(R"(\d+;(conso|check)\|[^;]*;([^;]*;){4}[^;]*(;[^;]*)*)"),
    std::regex(R"(\d+;occupation;([^;]*;){4}[^;]*(;[^;]*)*)"),
    std::regex(R"(\d+;duree\|[^;]*;([^;]*;){5}[^;]*;[^;]*;)"),
    std::regex(R"(\d+;run;([^;]*;){6}-?\d+(;.*)?)"),
    std::regex(R"(\d+;New_wu;[^;]*;[^;]*;-?\d+)"),
    std::regex(R"(\d+;Dl_app;[^;]*;[^;]*;\d+\.\d{6};)"),
};

// The host stage's lines: identity, processor, adapters, GPUs and the free
// text of the GPU detection, which follows them.
bool opensHostBlock(const std::string& line) {
  return std::regex_match(line, std::regex(R"(hostid;-?\d+)"));
}

bool knownForm(const std::string& line) {
  for (const std::regex& form : kFixedForms) {
    if (std::regex_match(line, form)) return true;
  }
  return false;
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
    if (std::regex_match(current, kClockHeader)) {
      view.episodes.emplace_back();
      inHostBlock = false;
      continue;
    }
    if (std::regex_match(current, match, kCycleMarker)) {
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
