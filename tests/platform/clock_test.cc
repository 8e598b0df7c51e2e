/*
 * Checks the platform layer against the real system: sleeping, the tick counter and path queries.
 * The sleep test runs under a repeating alarm whose handler counts its calls, which proves that
 * signals really arrived while it slept.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>

#include "platform/platform.h"

namespace {
// The type a signal handler may write; volatile makes the test read the current count.
volatile sig_atomic_t alarms = 0;
void countAlarm(int) { alarms = alarms + 1; }
}  // namespace

// The BOINC runtime's 10 Hz timer interrupts every sleep; the platform sleep
// must still last its whole interval.
TEST(PlatformSleep, LastsItsFullTimeUnderATimerSignal) {
  struct sigaction action = {};
  action.sa_handler = countAlarm;  // no SA_RESTART, like the runtime
  struct sigaction previous;
  sigaction(SIGALRM, &action, &previous);
  itimerval timer = {};
  timer.it_interval.tv_usec = 100000;
  // The first expiry; left at zero, the timer would never start, whatever the interval.
  timer.it_value.tv_usec = 100000;
  setitimer(ITIMER_REAL, &timer, nullptr);

  auto start = std::chrono::steady_clock::now();
  platform::sleepMillis(650);
  auto elapsed = std::chrono::steady_clock::now() - start;

  itimerval off = {};
  // Stopped before the old handler returns, since an alarm under the default action would end the
  // process.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);

  // 650 ms at 100 ms each allow about six alarms; asking for three leaves room for late ones.
  EXPECT_GE(alarms, 3) << "the timer should have interrupted the sleep";
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 650);
}

TEST(PlatformCounter, EmulatesATenMegahertzCounter) {
  std::uint64_t frequency = 0;
  ASSERT_TRUE(platform::counterFrequency(&frequency));
  EXPECT_EQ(frequency, 10000000u);
  std::uint64_t a = platform::counterValue();
  platform::sleepMillis(20);
  std::uint64_t b = platform::counterValue();
  // 10,000,000 ticks a second are 10,000 per millisecond, times 20.
  EXPECT_GE(b - a, 200000u) << "20 ms are at least 200,000 ticks";
}

TEST(PlatformFiles, TellsFilesFromDirectories) {
  platform::PathInfo info;
  EXPECT_EQ(platform::pathInfo("/", &info), 0);
  EXPECT_TRUE(info.isDirectory);
  EXPECT_NE(platform::pathInfo("/no/such/path/here", &info), 0);
  EXPECT_EQ(platform::pathInfo(VANTREL_SOURCE_DIR "/CMakeLists.txt", &info), 0);
  EXPECT_FALSE(info.isDirectory);
  EXPECT_GT(info.size, 0u);
}
