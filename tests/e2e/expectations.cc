/*
 * Builds the texts that end-to-end tests expect in result lines and picks out the lines to check.
 * The app label goes into the descriptor, which tests join with further fields into a suffix for
 * linesEndingWith.
 */
#include "expectations.h"

#include <filesystem>

#include "format/record_formats.h"
#include "result_records.h"
#include "sandbox.h"

const char* const sandboxProjectName = "Sandbox Project";
const char* const sandboxMasterUrl = "http://127.0.0.1/sandbox/";

std::string appLabel(const std::string& app) {
  if (app == vantrelAppName) return app + "|Vantrel";
  if (app == halfWorkerAppName) return app + "|Worker (half a CPU)";
  return app + "|Worker";
}

std::string resourcesOf(const std::string& app) {
  if (app == vantrelAppName) return "0.01 CPUs";
  if (app == halfWorkerAppName) return "0.5 CPUs";
  return "1 CPUs";
}

std::string descriptorOf(const std::string& processorModel, const std::string& app) {
  // Vantrel's version is the bundle's platform; the workers are this
  // machine's x86_64 programs.
  std::string platform = app == vantrelAppName
                             ? std::filesystem::path(bundleDir()).filename().string()
                             : std::string("x86_64-pc-linux-gnu");
  // The descriptor ends with a separator, so appending ";1 CPUs" leaves an empty field before it.
  return processorModel + ";" + sandboxProjectName + ";" + appLabel(app) + ";" + platform + ";";
}

std::vector<std::string> linesEndingWith(const std::string& text, const std::string& suffix) {
  std::vector<std::string> found;
  for (const std::string& line : resultLines(text)) {
    size_t first = line.find(';');
    // Everything from the first semicolon on must equal the suffix, so only the first field is
    // free: "5;upload;x" matches ";upload;x" but not ";x".
    if (first != std::string::npos && line.compare(first, std::string::npos, suffix) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

size_t sampleCount(const std::string& line) {
  constexpr size_t first = format::fieldIndex<format::Conso>("working_set");
  std::vector<std::string> fields = splitFields(line);
  // Samples fill the rest of the line from working_set on; a shorter line gives 0 instead of an
  // unsigned wraparound.
  return fields.size() > first ? fields.size() - first : 0;
}
