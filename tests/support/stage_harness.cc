#include "support/stage_harness.h"

#include <gtest/gtest.h>

#include "output/result_writer.h"

ResultCapture::ResultCapture() {
  resultWriterClose(resultFile());
  EXPECT_EQ(resultWriterOpen(resultFile(), dir_.file("out").c_str(), "wb"), 0);
}

ResultCapture::~ResultCapture() { resultWriterClose(resultFile()); }

std::string ResultCapture::take() {
  resultFlush();
  std::string all = readFile(dir_.file("out"));
  std::string fresh = all.substr(taken_);
  taken_ = all.size();
  return fresh;
}

void writeTree(const std::string& root, const std::string& relativePath,
               const std::string& content) {
  std::string path = root + "/" + relativePath;
  makeDirectories(path.substr(0, path.rfind('/')));
  writeFile(path, content);
}
