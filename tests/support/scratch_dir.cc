/*
 * Gives each test a directory of its own and plain helpers to fill and read it. The constructor
 * tries random names until one creates a new directory, and the destructor removes the tree. The
 * read and write helpers work in binary mode, so the bytes on disk are the bytes the test
 * compares.
 */
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string base = std::string(VANTREL_TEST_BINARY_DIR) + "/scratch";
  std::error_code error;
  fs::create_directories(base, error);
  // A name no other test process of the run picks: create_directory fails on
  // an existing one, like mkdtemp, on every system.
  static std::mt19937_64 random(std::random_device{}());
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    // The array's size is 37 with its terminating NUL; taking 1 off keeps the index within 0 to
    // 35, so no NUL gets into a name.
    for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
    std::string candidate = base + "/" + name;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "cannot create a scratch directory under " << base << ": " << error.message();
}

ScratchDir::~ScratchDir() {
  if (std::getenv("VANTREL_KEEP_SCRATCH") != nullptr) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool fileExists(const std::string& path) { return fs::exists(path); }

void makeDirectories(const std::string& path) { fs::create_directories(path); }

// For "a\n\nb" the newlines at 1 and 2 give "a" and an empty line; "b" has no newline after it, so
// the loop ends before taking it.
std::vector<std::string> completeLines(const std::string& text) {
  std::vector<std::string> result;
  std::string::size_type start = 0;
  for (std::string::size_type end = text.find('\n'); end != std::string::npos;
       end = text.find('\n', start)) {
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}
