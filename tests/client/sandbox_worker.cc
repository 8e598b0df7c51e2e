// The worker application of sandbox projects: a BOINC task that holds a given
// amount of memory and keeps one processor busy, the way a science
// application looks to the client. The default job of RealClient and the
// worker apps of the end-to-end sandbox.
//
// Command line (the work unit's command_line):
//   SECONDS OUTPUT_BYTES [MEMORY_MB [GATE]]
// It writes OUTPUT_BYTES bytes to "out" first (so that the output file lies in
// the project directory for the whole run, as with applications that write as
// they go), then computes for SECONDS seconds touching MEMORY_MB MiB (none by
// default). With a GATE name it then keeps computing until a file of that name
// exists in the project directory, so that a test decides the moment the task
// ends. It ends with boinc_finish(0).
#include <boinc_api.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool gateOpen(const std::string& gatePath) {
  if (gatePath.empty()) return true;
  FILE* file = std::fopen(gatePath.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int status = boinc_init();
  if (status != 0) return status;
  double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  long outputBytes = argc > 2 ? std::atol(argv[2]) : 0;
  long memoryMiB = argc > 3 ? std::atol(argv[3]) : 0;
  std::string gatePath;
  if (argc > 4) {
    APP_INIT_DATA initData;
    boinc_get_init_data(initData);
    gatePath = std::string(initData.project_dir) + "/" + argv[4];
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

  std::vector<unsigned char> memory(static_cast<size_t>(memoryMiB) * 1024 * 1024);
  auto start = std::chrono::steady_clock::now();
  volatile double sink = 0;
  size_t page = 0;
  while (true) {
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= seconds && gateOpen(gatePath)) break;
    for (int i = 0; i < 200000; ++i) sink = sink + i * 0.5;
    // Touch one page per round so the whole block stays resident.
    if (!memory.empty()) {
      memory[page] = static_cast<unsigned char>(memory[page] + 1);
      page = (page + 4096) % memory.size();
    }
    boinc_fraction_done(elapsed < seconds ? elapsed / seconds * 0.99 : 0.99);
  }
  boinc_fraction_done(1.0);
  boinc_finish(0);
  return 0;
}
