// The only door to the operating system. Everything the application needs
// from the host system goes through these plain functions; callers never see
// system headers or conditional compilation. The POSIX implementation lives in
// the *-posix.cc files of this folder, picked by the build.
#ifndef VANTREL_PLATFORM_PLATFORM_H
#define VANTREL_PLATFORM_PLATFORM_H

#include <cstdint>
#include <string>

namespace platform {

// ---- sockets ----------------------------------------------------------------

// Starts the socket layer for the process. Nothing to do on POSIX; returns 0.
int socketStartup();

// ---- time and sleeping ------------------------------------------------------

// Unix time in whole seconds.
long long unixTime();

// Sleeps for the whole interval, resuming after signals (the BOINC runtime
// sends its 10 Hz timer signal to the main thread). Non-positive: no sleep.
void sleepMillis(long long milliseconds);

// A high-resolution counter in the manner of a Windows performance counter,
// emulated at 10 MHz (monotonic nanoseconds / 100), so that a wait of
// 10,000 ticks lasts 1 ms on every host. Returns false when there is none.
bool counterFrequency(std::uint64_t* ticksPerSecond);
std::uint64_t counterValue();

// The processor's time-stamp counter, read after a serializing CPUID so that
// earlier instructions have completed. hasTimeStampCounter() is false where no
// such counter is available (not x86-64).
bool hasTimeStampCounter();
std::uint64_t serializedTimeStamp();

// Test seam: replaces the clock functions above. Fields left null keep the
// real behaviour. Pass nullptr to restore the real clock. Not thread-safe:
// set it before starting the code under test.
struct ClockOverride {
  void* context = nullptr;
  long long (*unixTime)(void* context) = nullptr;
  void (*sleepMillis)(void* context, long long milliseconds) = nullptr;
  bool (*counterFrequency)(void* context, std::uint64_t* ticksPerSecond) = nullptr;
  std::uint64_t (*counterValue)(void* context) = nullptr;
  bool (*hasTimeStampCounter)(void* context) = nullptr;
  std::uint64_t (*serializedTimeStamp)(void* context) = nullptr;
};
void setClockOverride(const ClockOverride* clock);

// ---- process ----------------------------------------------------------------

int processId();

// The working directory; returns 0, or a system error number.
int currentDirectory(std::string* directory);

// Logical processors of the host (at least 1).
int logicalProcessorCount();

// ---- files ------------------------------------------------------------------

struct PathInfo {
  bool isDirectory = false;
  std::uint64_t size = 0;  // bytes; 0 for a directory
};

// Reads what a path is without opening it, so a file the BOINC client holds
// open is never disturbed. Returns 0, or a system error number (ENOENT...).
int pathInfo(const char* path, PathInfo* info);

// ---- shared libraries ---------------------------------------------------------

// Loads a shared library by name; nullptr when it cannot be loaded. Libraries
// are never unloaded.
void* loadLibrary(const char* name);
// Looks up an exported symbol; nullptr when the library does not export it.
void* librarySymbol(void* library, const char* name);

// ---- files replaced whole ----------------------------------------------------
// Saved state is written under a scratch name, pushed to the storage device and
// then moved over the file it replaces, so that whoever reads the file after a
// kill or a power loss finds the old or the new content, never a cut one.

// Creates (or truncates) path and writes all of content to it, then flushes it
// to the storage device and closes it. Returns 0, or a system error number; on
// failure a partly written file may remain (the caller removes it).
int writeFileSynced(const char* path, const std::string& content);

// Moves from onto to, replacing an existing to in one step. Returns 0, or a
// system error number; on failure neither file is changed. On systems where
// another program may hold the target for a moment (virus scanners on
// Windows), the implementation retries for a few seconds before failing.
int renameFile(const char* from, const char* to);

// Removes a file. Returns 0, or a system error number.
int removeFile(const char* path);

}  // namespace platform

#endif
