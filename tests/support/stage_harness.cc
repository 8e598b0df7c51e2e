/*
 * Opens the process-wide result file at a path of the test's choice and reads it back from disk
 * after a flush. Captures share that one file, so opening a second closes the first one's.
 */
#include "support/stage_harness.h"

#include <gtest/gtest.h>

#include "output/result_writer.h"

ResultCapture::ResultCapture() { restart(dir_.file("out")); }

ResultCapture::ResultCapture(const std::string& path) { restart(path); }

ResultCapture::~ResultCapture() { resultWriterClose(resultFile()); }

void ResultCapture::restart(const std::string& path) {
  resultWriterClose(resultFile());
  path_ = path;
  taken_ = 0;
  EXPECT_EQ(resultWriterOpen(resultFile(), path_.c_str(), "wb"), 0)
      << "cannot open the result file " << path_;
}

std::string ResultCapture::take() {
  std::string text = all();
  std::string fresh = text.substr(taken_);
  // If 10 bytes were taken before and the file now has 14, the last 4 are returned and the mark
  // moves to 14.
  taken_ = text.size();
  return fresh;
}

std::string ResultCapture::all() {
  resultFlush();
  return readFile(path_);
}

void writeTree(const std::string& root, const std::string& relativePath,
               const std::string& content) {
  std::string path = root + "/" + relativePath;
  makeDirectories(path.substr(0, path.rfind('/')));
  writeFile(path, content);
}
