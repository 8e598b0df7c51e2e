// Linked only into the builds for old Linux hosts (cmake/linux-sysroot.cmake),
// which carry GCC 12's libstdc++ inside the executable but load the host's
// glibc, as old as 2.31. That libstdc++ was built against glibc 2.36 and
// refers to two of its later symbols; both are defined here with the meaning
// libstdc++ expects. A newer host's glibc keeps its own definitions for its
// own use.
#include <sys/random.h>

#include <cstddef>
#include <cstdint>

extern "C" {

// glibc 2.32: nonzero while the process has one thread, which lets libstdc++
// skip atomic operations on reference counts. Zero is always correct: the
// atomic operations are then taken every time.
char __libc_single_threaded = 0;

// glibc 2.36: 32 random bits, for std::random_device. getrandom (glibc 2.25)
// blocks only until the kernel's pool is first seeded and is retried when a
// signal interrupts it.
uint32_t arc4random(void) {
  uint32_t value = 0;
  size_t filled = 0;
  while (filled < sizeof value) {
    ssize_t got = getrandom(reinterpret_cast<char*>(&value) + filled, sizeof value - filled, 0);
    if (got > 0) filled += static_cast<size_t>(got);
  }
  return value;
}
}
