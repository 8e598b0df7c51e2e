// Throw-away directories and small file helpers for tests.
#ifndef VANTREL_TESTS_SUPPORT_SCRATCH_DIR_H
#define VANTREL_TESTS_SUPPORT_SCRATCH_DIR_H

#include <string>
#include <vector>

// A fresh directory under the build tree, removed with its contents when the
// object goes away (kept when VANTREL_KEEP_SCRATCH is set, for post-mortems).
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
// The lines of a text that end with a newline, without it; a last line cut
// before its newline is left out.
std::vector<std::string> completeLines(const std::string& text);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);
void makeDirectories(const std::string& path);

#endif
