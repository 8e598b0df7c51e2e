/*
 * Replaces a file as a whole by writing a randomly named neighbour and renaming it over the
 * target, so that a failure at any earlier step leaves the old content in place.
 */
#include "records/report/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "records/reading/exit_codes.h"

namespace {

// The suffix is added to the full path, which keeps both names in one directory: a rename cannot
// cross file systems.
std::string temporaryName(const std::string& path) {
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
  return path + suffix;
}

int fail(const std::string& path, const std::string& temporary, const std::string& reason) {
  std::fprintf(stderr, "vantrel-records: %s: cannot write: %s\n", path.c_str(), reason.c_str());
  // The error_code overload does not throw, so a failed removal cannot hide the message above.
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return kExitTransient;
}

}  // namespace

int writeFileAtomically(const std::string& path, const std::string& content) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return fail(path, "", "it is a directory");
  std::string temporary = temporaryName(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return fail(path, "", std::strerror(errno));
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a full disk may show only now; the stream is tested again
    // before the rename.
    out.close();
    if (!out) return fail(path, temporary, std::strerror(errno));
  }
  std::filesystem::rename(temporary, path, error);
  if (error) return fail(path, temporary, error.message());
  return kExitOk;
}
