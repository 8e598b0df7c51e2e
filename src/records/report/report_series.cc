/*
 * Replaces a table's packed series rows with one row per drawn point, in place. Each text is
 * unpacked, thinned by a step taken from its sample count and given positions on the elapsed axis;
 * columns and rows are replaced only once the input rows have been read.
 */
#include "records/report/report_series.h"

#include <cstdlib>
#include <string>

#include "records/report/report_queries.h"

namespace {

ReportCell number(double value) {
  ReportCell cell;
  cell.kind = ReportCell::kNumber;
  cell.number = value;
  return cell;
}

// The samples of packed ("a;b;c", or "a|b;c|d" for CPU times), as the
// reader checked them when the file was loaded.
std::vector<std::pair<double, double>> unpack(const std::string& packed, bool pairs) {
  std::vector<std::pair<double, double>> samples;
  size_t start = 0;
  // The bound is inclusive, so an empty text still yields one sample of 0, and the step computed
  // from the count is at least 1.
  while (start <= packed.size()) {
    size_t end = packed.find(';', start);
    if (end == std::string::npos) end = packed.size();
    std::string field = packed.substr(start, end - start);
    size_t bar = field.find('|');
    double first = std::strtod(field.substr(0, bar).c_str(), nullptr);
    double second =
        pairs && bar != std::string::npos ? std::strtod(field.c_str() + bar + 1, nullptr) : 0;
    samples.emplace_back(first, second);
    start = end + 1;
  }
  return samples;
}

}  // namespace

void expandSeries(ReportTable& table) {
  std::vector<std::vector<ReportCell>> points;
  for (const std::vector<ReportCell>& row : table.rows) {
    const ReportCell& finalElapsed = row[3];
    bool pairs = row[2].text == "check";
    std::vector<std::pair<double, double>> samples = unpack(row[4].text, pairs);
    size_t n = samples.size();
    // Rounded up: 1000 samples give a step of 5, so 200 points plus the last one.
    size_t step = (n + kSeriesPoints - 1) / kSeriesPoints;
    for (size_t i = 0; i < n; ++i) {
      if (i % step != 0 && i != n - 1) continue;
      ReportCell elapsed;
      if (finalElapsed.kind == ReportCell::kNumber && finalElapsed.number > 0) {
        // Four samples over a final elapsed time of 100 fall at 0, 25, 50 and 75.
        elapsed = number(static_cast<double>(i) * finalElapsed.number / static_cast<double>(n));
      }
      ReportCell second;
      if (pairs) second = number(samples[i].second);
      points.push_back({row[0], row[1], row[2], number(static_cast<double>(i)), elapsed,
                        number(samples[i].first), second});
    }
  }
  table.columns = {"file_id", "result_name", "series", "sample_index", "elapsed", "v1", "v2"};
  table.rows = std::move(points);
}
