#include <cerrno>
#include <ctime>

#include "platform/system_clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VANTREL_HAS_TSC 1
#else
#define VANTREL_HAS_TSC 0
#endif

namespace platform {
namespace systemclock {

long long unixTime(void*) { return static_cast<long long>(::time(nullptr)); }

void sleepMillis(void*, long long milliseconds) {
  if (milliseconds <= 0) return;
  timespec remaining;
  remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
  remaining.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000L);
  // nanosleep stops early with EINTR on every signal (the BOINC runtime's
  // timer fires ten times a second); carry on with what is left.
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

// POSIX has no performance counter: one in its manner at 10 MHz.
bool counterFrequency(void*, std::uint64_t* ticksPerSecond) {
  *ticksPerSecond = 10000000ULL;
  return true;
}

std::uint64_t counterValue(void*) {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
                              static_cast<std::uint64_t>(now.tv_nsec);
  return nanoseconds / 100;
}

bool hasTimeStampCounter(void*) { return VANTREL_HAS_TSC != 0; }

std::uint64_t serializedTimeStamp(void*) {
#if VANTREL_HAS_TSC
  unsigned int a, b, c, d;
  __cpuid(0, a, b, c, d);
  (void)a;
  (void)b;
  (void)c;
  (void)d;
  return __rdtsc();
#else
  return 0;
#endif
}

}  // namespace systemclock
}  // namespace platform
