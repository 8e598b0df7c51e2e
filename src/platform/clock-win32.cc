#include <intrin.h>
#include <windows.h>

#include <ctime>

#include "platform/system_clock.h"

namespace platform {
namespace systemclock {

long long unixTime(void*) { return static_cast<long long>(std::time(nullptr)); }

// Sleep is not cut short by anything the process receives; the interval is
// slept in pieces below INFINITE, which would never end.
void sleepMillis(void*, long long milliseconds) {
  const long long longestPiece = 24LL * 3600 * 1000;
  while (milliseconds > 0) {
    long long piece = milliseconds < longestPiece ? milliseconds : longestPiece;
    ::Sleep(static_cast<DWORD>(piece));
    milliseconds -= piece;
  }
}

bool counterFrequency(void*, std::uint64_t* ticksPerSecond) {
  LARGE_INTEGER frequency;
  if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return false;
  *ticksPerSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  return true;
}

std::uint64_t counterValue(void*) {
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<std::uint64_t>(counter.QuadPart);
}

// Every x86-64 processor has a time-stamp counter.
bool hasTimeStampCounter(void*) { return true; }

std::uint64_t serializedTimeStamp(void*) {
  int registers[4];
  __cpuid(registers, 0);
  return __rdtsc();
}

}  // namespace systemclock
}  // namespace platform
