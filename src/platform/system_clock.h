// The system's own clock behind the clock functions of platform.h: clock.cc
// falls back on it for what the test seam's override leaves out. One
// implementation per system, in clock-posix.cc and clock-win32.cc; internal to
// the platform layer. Each keeps the contract of its namesake in platform.h,
// with the seam's signature (the context is not used).
#ifndef VANTREL_PLATFORM_SYSTEM_CLOCK_H
#define VANTREL_PLATFORM_SYSTEM_CLOCK_H

#include <cstdint>

namespace platform {
namespace systemclock {

long long unixTime(void*);
void sleepMillis(void*, long long milliseconds);
bool counterFrequency(void*, std::uint64_t* ticksPerSecond);
std::uint64_t counterValue(void*);
bool hasTimeStampCounter(void*);
std::uint64_t serializedTimeStamp(void*);

}  // namespace systemclock
}  // namespace platform

#endif
