// The release bundle runs where the BOINC libraries are not installed: every
// library it links that is not part of the base system lies beside the
// executable and is found there first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sandbox.h"
#include "support/scratch_dir.h"

namespace {

// Runs the command through the shell and collects its standard output in blocks, so the length is
// not limited by the buffer. The exit status is dropped: a command that fails yields whatever it
// printed, possibly nothing, and the callers' searches then fail.
std::string commandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

}  // namespace

TEST(ReleaseBundle, ExecutableFindsItsLibrariesBesideItself) {
  std::string exe = bundleDir() + "/vantrel";
  ASSERT_TRUE(fileExists(exe));
  // The loader replaces $ORIGIN with the directory of the executable, so the bundle works wherever
  // it is unpacked. The closing bracket in the pattern rules out further directories after it.
  EXPECT_NE(commandOutput("readelf -d '" + exe + "'")
                .find("(RUNPATH)            Library runpath: [$ORIGIN]"),
            std::string::npos);

  std::string ldd = commandOutput("ldd '" + exe + "'");
  for (const char* library :
       {"libboinc_api.so.7", "libboinc.so.7", "libpugixml.so.1", "libpci.so.3"}) {
    SCOPED_TRACE(library);
    ASSERT_TRUE(fileExists(bundleDir() + "/" + library));
    // Lying in the directory is not enough: ldd must resolve the name to that very file and not to
    // an installed copy.
    EXPECT_NE(ldd.find(std::string(library) + " => " + bundleDir() + "/" + library),
              std::string::npos)
        << ldd;
  }
  // Anything else it needs must be part of every Debian system.
  for (const std::string& line : [&] {
         // Splits the ldd output into lines. A last line without a newline ends at the end of the
         // text, and start then moves past it, which stops the loop.
         std::vector<std::string> lines;
         size_t start = 0;
         while (start < ldd.size()) {
           size_t end = ldd.find('\n', start);
           if (end == std::string::npos) end = ldd.size();
           lines.push_back(ldd.substr(start, end - start));
           start = end + 1;
         }
         return lines;
       }()) {
    // Bundled libraries resolve into the bundle directory, and linux-vdso is mapped in by the
    // kernel without a file, so neither needs to be a base library.
    if (line.find(bundleDir()) != std::string::npos || line.find("linux-vdso") != std::string::npos)
      continue;
    bool base = false;
    // The names are matched as substrings, so libc.so also accepts libc.so.6.
    for (const char* name : {"libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "ld-linux",
                             "libz.so", "libudev.so", "libpthread.so", "libdl.so"}) {
      if (line.find(name) != std::string::npos) base = true;
    }
    EXPECT_TRUE(base) << "not bundled and not a base library: " << line;
  }
}

TEST(ReleaseBundle, FileListNamesTheMainProgramAndTheSlotCopies) {
  std::string list = readFile(bundleDir() + "/version.xml");
  // The line break and indentation are part of the match, which ties the flag to this file's entry
  // and not to another one.
  EXPECT_NE(list.find("<physical_name>vantrel</physical_name>\n        <main_program/>"),
            std::string::npos)
      << list;
  // The loader searches beside the executable, so each library must be marked for copying into the
  // slot.
  for (const std::string& library : bundleLibraries()) {
    std::string name = std::filesystem::path(library).filename().string();
    EXPECT_NE(list.find("<physical_name>" + name + "</physical_name>\n        <copy_file/>"),
              std::string::npos)
        << name;
  }
}
