#include <intrin.h>
#include <windows.h>

#include <ctime>

#include "platform/platform.h"

namespace platform {

namespace {
const ClockOverride* activeOverride = nullptr;

long long realUnixTime() { return static_cast<long long>(std::time(nullptr)); }

// Sleep is not cut short by anything the process receives; the interval is
// slept in pieces below INFINITE, which would never end.
void realSleepMillis(long long milliseconds) {
  const long long longestPiece = 24LL * 3600 * 1000;
  while (milliseconds > 0) {
    long long piece = milliseconds < longestPiece ? milliseconds : longestPiece;
    ::Sleep(static_cast<DWORD>(piece));
    milliseconds -= piece;
  }
}

bool realCounterFrequency(std::uint64_t* ticksPerSecond) {
  LARGE_INTEGER frequency;
  if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return false;
  *ticksPerSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  return true;
}

std::uint64_t realCounterValue() {
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<std::uint64_t>(counter.QuadPart);
}

std::uint64_t realSerializedTimeStamp() {
  int registers[4];
  __cpuid(registers, 0);
  return __rdtsc();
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
  return realCounterFrequency(ticksPerSecond);
}

std::uint64_t counterValue() {
  if (activeOverride && activeOverride->counterValue)
    return activeOverride->counterValue(activeOverride->context);
  return realCounterValue();
}

// Every x86-64 processor has a time-stamp counter.
bool hasTimeStampCounter() {
  if (activeOverride && activeOverride->hasTimeStampCounter)
    return activeOverride->hasTimeStampCounter(activeOverride->context);
  return true;
}

std::uint64_t serializedTimeStamp() {
  if (activeOverride && activeOverride->serializedTimeStamp)
    return activeOverride->serializedTimeStamp(activeOverride->context);
  return realSerializedTimeStamp();
}

}  // namespace platform
