/*
 * Routes the platform's clock calls to a FakeClock through captureless lambdas that get it back
 * from the context pointer. The clock must outlive the guard, and guards do not nest, since the
 * destructor clears the override.
 */
#include "support/fake_clock.h"

namespace {
FakeClock& of(void* context) { return *static_cast<FakeClock*>(context); }
}  // namespace

FakeClockGuard::FakeClockGuard(FakeClock& clock) {
  hooks_.context = &clock;
  hooks_.unixTime = [](void* c) { return of(c).seconds(); };
  hooks_.sleepMillis = [](void* c, long long ms) {
    FakeClock& clock = of(c);
    // Time moves before onSleep runs, so the callback sees the time after the sleep.
    clock.sleeps.push_back(ms);
    if (ms > 0) clock.nowMillis += ms;
    if (clock.onSleep) clock.onSleep(clock);
  };
  hooks_.counterFrequency = [](void* c, std::uint64_t* f) {
    *f = of(c).counterFrequency;
    return of(c).hasCounter;
  };
  hooks_.counterValue = [](void* c) {
    FakeClock& clock = of(c);
    // Stepped before the read: from 0 with step 1, the first value is 1.
    clock.counterTicks += clock.counterStep;
    return clock.counterTicks;
  };
  hooks_.hasTimeStampCounter = [](void* c) { return of(c).hasTimeStamp; };
  hooks_.serializedTimeStamp = [](void* c) {
    FakeClock& clock = of(c);
    return static_cast<std::uint64_t>(static_cast<double>(clock.counterTicks) *
                                      clock.timeStampPerCounterTick);
  };
  platform::setClockOverride(&hooks_);
}

FakeClockGuard::~FakeClockGuard() { platform::setClockOverride(nullptr); }
