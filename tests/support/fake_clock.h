// A fake clock for the platform seam: time moves only when the code under test
// sleeps or reads the counter, so loops over minutes run in microseconds.
#ifndef VANTREL_TESTS_SUPPORT_FAKE_CLOCK_H
#define VANTREL_TESTS_SUPPORT_FAKE_CLOCK_H

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/platform.h"

struct FakeClock {
  long long nowMillis = 1700000000LL * 1000;  // Unix time in milliseconds
  std::vector<long long> sleeps;              // every sleep asked for, in ms
  // Called after each sleep with the new time, e.g. to change the world.
  std::function<void(FakeClock&)> onSleep;

  bool hasCounter = true;
  std::uint64_t counterFrequency = 10000000ULL;
  std::uint64_t counterTicks = 0;
  std::uint64_t counterStep = 1;       // ticks added at every counter read
  double timeStampPerCounterTick = 0;  // time-stamp ticks per counter tick
  bool hasTimeStamp = true;

  long long seconds() const { return nowMillis / 1000; }
  void advanceSeconds(long long s) { nowMillis += s * 1000; }
};

// Installs the fake clock for the lifetime of the guard.
class FakeClockGuard {
 public:
  explicit FakeClockGuard(FakeClock& clock);
  ~FakeClockGuard();
  FakeClockGuard(const FakeClockGuard&) = delete;
  FakeClockGuard& operator=(const FakeClockGuard&) = delete;

 private:
  platform::ClockOverride hooks_;
};

#endif
