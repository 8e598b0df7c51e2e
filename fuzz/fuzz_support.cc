#include "fuzz_support.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdlib>

#include "support/fake_clock.h"
#include "support/process_reset.h"
#include "support/scratch_dir.h"
#include "support/stage_harness.h"

namespace {

// Both live for the whole process: libFuzzer never returns to main.
FakeClock& clock() {
  static FakeClock* fake = new FakeClock();
  static FakeClockGuard* guard = new FakeClockGuard(*fake);
  (void)guard;
  return *fake;
}

}  // namespace

void resetForInput() {
  resetProcessState();
  FakeClock& fake = clock();
  fake = FakeClock();
}

std::FILE* inputFile(const std::uint8_t* data, std::size_t size) {
  // fmemopen refuses an empty buffer; an empty file reads the same.
  if (size == 0) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

const std::string& fuzzScratchDir() {
  static ScratchDir dir;
  return dir.path();
}

void fuzzFailure(const char* what, const std::string& detail) {
  // Standard error may be closed for the campaign (the product's log lines);
  // the sanitizer's report channel stays open.
  std::string report = std::string("fuzz property broken: ") + what + "\n" + detail;
  __sanitizer_report_error_summary(report.c_str());
  std::abort();
}
