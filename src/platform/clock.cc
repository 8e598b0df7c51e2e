// The clock functions of platform.h: each asks the test seam's override when
// one is set and has that function, otherwise the system's own clock.
#include "platform/platform.h"
#include "platform/system_clock.h"

namespace platform {

namespace {

const ClockOverride* activeOverride = nullptr;

// The system's own clock, as an override that has every function.
const ClockOverride systemClock = {nullptr,
                                   systemclock::unixTime,
                                   systemclock::sleepMillis,
                                   systemclock::counterFrequency,
                                   systemclock::counterValue,
                                   systemclock::hasTimeStampCounter,
                                   systemclock::serializedTimeStamp};

// The clock that answers for one function of the seam.
template <typename Function>
const ClockOverride& clockFor(Function ClockOverride::*function) {
  if (activeOverride != nullptr && activeOverride->*function != nullptr) return *activeOverride;
  return systemClock;
}

}  // namespace

void setClockOverride(const ClockOverride* clock) { activeOverride = clock; }

long long unixTime() {
  const ClockOverride& clock = clockFor(&ClockOverride::unixTime);
  return clock.unixTime(clock.context);
}

void sleepMillis(long long milliseconds) {
  const ClockOverride& clock = clockFor(&ClockOverride::sleepMillis);
  clock.sleepMillis(clock.context, milliseconds);
}

bool counterFrequency(std::uint64_t* ticksPerSecond) {
  const ClockOverride& clock = clockFor(&ClockOverride::counterFrequency);
  return clock.counterFrequency(clock.context, ticksPerSecond);
}

std::uint64_t counterValue() {
  const ClockOverride& clock = clockFor(&ClockOverride::counterValue);
  return clock.counterValue(clock.context);
}

bool hasTimeStampCounter() {
  const ClockOverride& clock = clockFor(&ClockOverride::hasTimeStampCounter);
  return clock.hasTimeStampCounter(clock.context);
}

std::uint64_t serializedTimeStamp() {
  const ClockOverride& clock = clockFor(&ClockOverride::serializedTimeStamp);
  return clock.serializedTimeStamp(clock.context);
}

}  // namespace platform
