/*
 * Derives the time-stamp counter's rate by reading it and the high-resolution counter at both ends
 * of a short busy wait.
 */
#include "host/processor_clock.h"

#include <cstdint>

#include "platform/platform.h"

int measureProcessorClock() {
  std::uint64_t frequency = 0;
  if (!platform::counterFrequency(&frequency) || frequency == 0) return 0;
  if (!platform::hasTimeStampCounter()) return 0;

  std::uint64_t t1 = platform::serializedTimeStamp();
  std::uint64_t c0 = platform::counterValue();
  // Spin, never sleep: the wait must keep the processor at its working clock.
  while (platform::counterValue() - c0 < 10000) {
  }
  std::uint64_t t2 = platform::serializedTimeStamp();
  std::uint64_t c1 = platform::counterValue();

  double ticks = static_cast<double>(t2) - static_cast<double>(t1);
  // With a frequency of 10,000,000 and a wait of 10,000 ticks (1 ms), 3,000,000 time stamps give
  // 3000 MHz.
  double mhz = (ticks * static_cast<double>(frequency) / static_cast<double>(c1 - c0)) / 1000000.0;
  return static_cast<int>(mhz);
}
