// A BOINC application for tests that run tasks in a real client: keeps one
// processor busy for the given number of seconds, reporting its progress,
// then writes the given number of bytes to its output file "out".
// Command line (the work unit's command_line): SECONDS OUTPUT_BYTES
#include <boinc_api.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  int status = boinc_init();
  if (status != 0) return status;
  double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  long outputBytes = argc > 2 ? std::atol(argv[2]) : 0;

  auto start = std::chrono::steady_clock::now();
  volatile double sink = 0;
  while (true) {
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= seconds) break;
    for (int i = 0; i < 1000000; ++i) sink = sink + i * 0.5;
    boinc_fraction_done(elapsed / seconds);
  }

  std::string outPath;
  boinc_resolve_filename_s("out", outPath);
  FILE* out = boinc_fopen(outPath.c_str(), "wb");
  if (out == nullptr) boinc_finish(1);
  std::vector<char> block(65536, 'x');
  for (long left = outputBytes; left > 0; left -= static_cast<long>(block.size())) {
    size_t count =
        left < static_cast<long>(block.size()) ? static_cast<size_t>(left) : block.size();
    std::fwrite(block.data(), 1, count, out);
  }
  std::fclose(out);
  boinc_fraction_done(1.0);
  boinc_finish(0);
  return 0;
}
