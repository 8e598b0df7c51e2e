#include "records/report/report_page.h"

#include "records/report/report_assets.h"

namespace {

// The library as published, without its source-map comment (the map is not
// inlined, and a browser would look for it next to the page).
std::string chartLibrary() {
  std::string library(kReportChartLibrary, kReportChartLibrarySize);
  size_t map = library.rfind("//# sourceMappingURL=");
  if (map != std::string::npos) library.erase(map);
  return library;
}

}  // namespace

std::string reportPage(const std::string& metaJson, const std::string& dataJson) {
  const std::string page(kReportPageTemplate, kReportPageTemplateSize);
  const std::pair<const char*, std::string> parts[] = {
      {"<!--CHART_LIBRARY-->", chartLibrary()},
      {"<!--DRAW_SCRIPT-->", std::string(kReportDrawScript, kReportDrawScriptSize)},
      {"<!--META-->", metaJson},
      {"<!--DATA-->", dataJson},
  };
  // One pass over the template: what is put in is never searched again.
  std::string out;
  out.reserve(page.size() + dataJson.size() + kReportChartLibrarySize + kReportDrawScriptSize);
  size_t at = 0;
  while (at < page.size()) {
    size_t next = std::string::npos;
    const std::pair<const char*, std::string>* found = nullptr;
    for (const auto& part : parts) {
      size_t position = page.find(part.first, at);
      if (position < next) {
        next = position;
        found = &part;
      }
    }
    if (found == nullptr) {
      out.append(page, at, std::string::npos);
      break;
    }
    out.append(page, at, next - at);
    out += found->second;
    at = next + std::string(found->first).size();
  }
  return out;
}
