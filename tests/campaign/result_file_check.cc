/*
 * Turns the text of a result file into a view of its lines, cycle numbers and episodes, and
 * answers questions about that view. viewResultFile parses each line and keeps the first
 * unacceptable one in malformed; the other public functions work from the finished view alone.
 * cycleSequenceFault judges the order of the cycles, while the two collectors split the kept lines
 * into fields again to gather names. Faults come back as text, empty when there is none.
 */
#include "result_file_check.h"

#include <set>

#include "format/record_formats.h"
#include "records/reading/record_line.h"

namespace {

// Cuts at the last underscore, so "crash_a_0" gives "crash_a"; a name without one comes back
// whole.
std::string workUnitOf(const std::string& result) {
  size_t cut = result.rfind('_');
  return cut == std::string::npos ? result : result.substr(0, cut);
}

// Empty fields are kept: "a;b;" gives "a", "b" and "", and an empty line gives one empty field.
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
  // Empty text counts as ended; otherwise the check after the loop would call back() on an empty
  // list of lines.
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

  // Each line is read by the project side's own reader, through the record
  // definitions; the free text of the GPU detection follows the host records.
  bool inHostBlock = false;
  Record record{};
  std::string reason;
  for (const std::string& current : view.lines) {
    LineMatch match = parseRecordLine(current, record, reason);
    if (match == LineMatch::kRecord) {
      if (record.type == RecordType::kMethod) view.episodes.emplace_back();
      if (record.type == RecordType::kCycle) {
        int number = static_cast<int>(record.values[1].integer);
        // A cycle met before any method record still needs an episode to go into.
        if (view.episodes.empty()) view.episodes.emplace_back();
        view.episodes.back().cycles.push_back(number);
        view.cycles.push_back(number);
      }
      // The processor, adapter and GPU records belong to the host block.
      bool hostRecord = record.type == RecordType::kProcessorModel ||
                        record.type == RecordType::kDisplayAdapter ||
                        record.type == RecordType::kGpu;
      // Rejected without opening the block, so free text after a misplaced host record is
      // malformed too.
      if (hostRecord && !inHostBlock) {
        if (view.malformed.empty()) view.malformed = current;
        continue;
      }
      // A host id opens the block, the host records keep it open, and any other record closes it.
      inHostBlock = hostRecord || record.type == RecordType::kHostId;
      continue;
    }
    if (match == LineMatch::kUnknownTag && inHostBlock) continue;
    if (view.malformed.empty()) view.malformed = current;
  }
  // A cut last line is a fault even if it parses as a record, but an earlier fault keeps its
  // place.
  if (!view.endsWithLineFeed && view.malformed.empty()) view.malformed = view.lines.back();
  return view;
}

// Episodes {1,2,3} and {3,4} pass, since a resumed process may repeat the last cycle; {1,2} and
// {4} fail, as 4 is neither 2 nor 3.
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
  constexpr size_t name = format::fieldIndex<format::Resources>("result_name");
  for (const std::string& line : view.lines) {
    std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() > name && fields[1] == format::Resources::name) names.insert(fields[name]);
  }
  return {names.begin(), names.end()};
}

// Units may repeat: one accounting adds its unit once for each matching series record and once for
// the run record.
std::vector<std::string> accountedWorkUnits(const ResultFileView& view) {
  std::vector<std::string> units;
  for (const std::string& line : view.lines) {
    std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() < 3) continue;
    const std::string& tag = fields[1];
    for (const char* named : {format::Conso::name, format::Check::name, format::Duree::name}) {
      std::string prefix = std::string(named) + "|";
      if (tag.compare(0, prefix.size(), prefix) == 0) units.push_back(tag.substr(prefix.size()));
    }
    // The accounting's run record ends with ";"; the final phase's does not.
    static_assert(format::RunAccounted::trailing && !format::RunFinal::trailing);
    constexpr size_t name = format::fieldIndex<format::RunAccounted>("result_name");
    if (tag == format::RunAccounted::name && line.back() == ';') {
      units.push_back(workUnitOf(fields[name]));
    }
  }
  return units;
}
