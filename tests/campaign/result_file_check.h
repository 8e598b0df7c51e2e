// Reading a result file the way a project's analysis would (through the
// project side's record reader), to check what a process killed at any
// moment leaves behind: whole well-formed records, and cycle markers that
// follow the resumption rules.
#ifndef VANTREL_TESTS_CAMPAIGN_RESULT_FILE_CHECK_H
#define VANTREL_TESTS_CAMPAIGN_RESULT_FILE_CHECK_H

#include <string>
#include <vector>

// One process's part of a result file: from its clock header line to the next.
struct Episode {
  std::vector<int> cycles;  // the numbers of its cycle marker lines, in order
};

struct ResultFileView {
  std::vector<std::string> lines;  // without their line feeds
  bool endsWithLineFeed = true;    // false: the last line is torn
  std::vector<Episode> episodes;
  std::vector<int> cycles;  // every cycle marker of the file, in order
  std::string malformed;    // the first line of no known form; empty when none
};

ResultFileView viewResultFile(const std::string& text);

// Empty when the cycle markers of the file follow the rules of a run that may
// have been killed and resumed any number of times: the first marker is 1,
// inside one process each marker is the previous one plus 1, and the first
// marker of a resumed process is the last one before it (the interrupted
// cycle run again under its number) or the next. Otherwise what is wrong.
std::string cycleSequenceFault(const ResultFileView& view);

// Result names of the "resources" records (written when a result is first
// identified) and work-unit or result names of the accounting records of a
// finished result ("conso|WU", "check|WU", "duree|WU" and the per-result
// "run" record that ends with ";").
std::vector<std::string> identifiedResults(const ResultFileView& view);
std::vector<std::string> accountedWorkUnits(const ResultFileView& view);

#endif
