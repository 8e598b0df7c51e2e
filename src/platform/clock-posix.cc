#include <cerrno>
#include <ctime>

#include "platform/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VANTREL_HAS_TSC 1
#else
#define VANTREL_HAS_TSC 0
#endif

namespace platform {

namespace {
const ClockOverride* activeOverride = nullptr;

long long realUnixTime() { return static_cast<long long>(::time(nullptr)); }

void realSleepMillis(long long milliseconds) {
  if (milliseconds <= 0) return;
  timespec remaining;
  remaining.tv_sec = static_cast<time_t>(milliseconds / 1000);
  remaining.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000L);
  // nanosleep stops early with EINTR on every signal (the BOINC runtime's
  // timer fires ten times a second); carry on with what is left.
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

std::uint64_t realCounterValue() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
                              static_cast<std::uint64_t>(now.tv_nsec);
  return nanoseconds / 100;
}

std::uint64_t realSerializedTimeStamp() {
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
}  // namespace

void setClockOverride(const ClockOverride* clock) { activeOverride = clock; }

long long unixTime() {
  if (activeOverride && activeOverride->unixTime)
    return activeOverride->unixTime(activeOverride->context);
  return realUnixTime();
}

void sleepMillis(long long milliseconds) {
  if (activeOverride && activeOverride->sleepMillis) {
    activeOverride->sleepMillis(activeOverride->context, milliseconds);
    return;
  }
  realSleepMillis(milliseconds);
}

bool counterFrequency(std::uint64_t* ticksPerSecond) {
  if (activeOverride && activeOverride->counterFrequency)
    return activeOverride->counterFrequency(activeOverride->context, ticksPerSecond);
  *ticksPerSecond = 10000000ULL;
  return true;
}

std::uint64_t counterValue() {
  if (activeOverride && activeOverride->counterValue)
    return activeOverride->counterValue(activeOverride->context);
  return realCounterValue();
}

bool hasTimeStampCounter() {
  if (activeOverride && activeOverride->hasTimeStampCounter)
    return activeOverride->hasTimeStampCounter(activeOverride->context);
  return VANTREL_HAS_TSC != 0;
}

std::uint64_t serializedTimeStamp() {
  if (activeOverride && activeOverride->serializedTimeStamp)
    return activeOverride->serializedTimeStamp(activeOverride->context);
  return realSerializedTimeStamp();
}

}  // namespace platform
