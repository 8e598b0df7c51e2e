/*
 * Checks measureProcessorClock() on a fake clock with a known rate, without a time-stamp counter,
 * and on the real processor.
 */
#include "host/processor_clock.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

TEST(ProcessorClock, TruncatesTheMeasuredRate) {
  FakeClock clock;
  clock.counterFrequency = 10000000ULL;
  clock.counterStep = 2500;                // the busy wait ends after a few reads
  clock.timeStampPerCounterTick = 239.49;  // 2,394,900,000 ticks per second
  FakeClockGuard guard(clock);
  // 2,394,900,000 ticks per second are 2394.9 MHz; rounding would give 2395.
  EXPECT_EQ(measureProcessorClock(), 2394);
}

TEST(ProcessorClock, NoCounterGivesZeroWithoutWaiting) {
  FakeClock clock;
  clock.hasCounter = false;
  FakeClockGuard guard(clock);
  EXPECT_EQ(measureProcessorClock(), 0);
  EXPECT_EQ(clock.counterTicks, 0u) << "the counter must not be read";
}

TEST(ProcessorClock, RealCounterMeasuresSomething) {
  if (!platform::hasTimeStampCounter()) GTEST_SKIP() << "no time-stamp counter on this processor";
  // The real rate differs between machines, so only its sign is checked.
  EXPECT_GT(measureProcessorClock(), 0);
}
