// The only door to the operating system. Everything the application needs
// from the host system goes through these plain functions; callers never see
// system headers or conditional compilation. The POSIX implementation lives in
// the *-posix.cc files of this folder, the Windows one in the *-win32.cc files;
// the build picks the files of the host system.
#ifndef VANTREL_PLATFORM_PLATFORM_H
#define VANTREL_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// ---- sockets ----------------------------------------------------------------

// Starts the socket layer for the process. Nothing to do on POSIX; returns 0.
// Windows: starts Winsock 2.0 and returns 0 or WSAStartup's error code.
[[nodiscard]] int socketStartup();

// ---- time and sleeping ------------------------------------------------------

// Unix time in whole seconds.
long long unixTime();

// Sleeps for the whole interval, resuming after signals (the BOINC runtime
// sends its 10 Hz timer signal to the main thread). Non-positive: no sleep.
void sleepMillis(long long milliseconds);

// A high-resolution counter: Windows' performance counter, and on POSIX one in
// its manner emulated at 10 MHz (monotonic nanoseconds / 100), so that a wait
// of 10,000 ticks lasts 1 ms there. Returns false when there is none.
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

// The working directory, with "/" between its parts on every system (Windows
// gives backslashes; both work there as separators): callers cut and join it as a
// POSIX path. Returns 0, or a system error number.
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

// The size of a file in bytes, as BOINC's library reads it (a stat). Returns
// 0, or nonzero when the path cannot be read (*bytes then unchanged).
int fileSize(const char* path, double* bytes);

// The bytes of all files below a directory, subdirectories included, as
// BOINC's library adds them up; an entry that cannot be read adds nothing.
// Returns 0, or nonzero when the directory cannot be listed (*bytes then 0).
int directorySize(const char* path, double* bytes);

// The names in a directory, "." and ".." left out, in the system's order.
// Returns 0, or nonzero when the directory cannot be listed (names then empty).
int listDirectory(const char* path, std::vector<std::string>* names);

// The physical path of one of the task's files by its logical name, as the
// BOINC client links it into the slot; a name that is not linked stays
// itself. Returns 0, or BOINC's error code (physicalPath then holds the
// logical name).
int resolveFileName(const char* logicalName, char* physicalPath, int size);

// ---- files written in steps -----------------------------------------------------

// Opens a stream with an fopen mode ("rb", "wb", "ab"...), as BOINC's runtime
// opens the files of a task: a file opened for reading that does not exist
// fails at once; an open that fails is tried again, on Windows for a few
// seconds (a virus scanner or indexer may hold the file), on POSIX a few
// times when a signal interrupted it; the descriptor is not inherited by child
// processes. Returns nullptr on failure, with errno telling why.
std::FILE* openFile(const char* path, const char* mode);

// Hands size bytes to the stream in one write. Returns 0, or a system error
// number when fewer were taken (EIO when the stream gives no reason).
int writeFile(std::FILE* file, const void* data, std::size_t size);

// Pushes what the stream holds to the system (fflush). Returns 0, or a system
// error number (EIO when the stream gives no reason).
int flushFile(std::FILE* file);

// Pushes what the system holds of the file to the storage device: fsync on
// POSIX, FlushFileBuffers on Windows (the C runtime's fflush stops at the
// system's cache there). Call flushFile first. Returns 0, or a system error
// number.
int syncFile(std::FILE* file);

// Closes a stream opened by openFile. Returns 0, or a system error number
// (a deferred write error may surface here).
int closeFile(std::FILE* file);

// ---- shared libraries ---------------------------------------------------------

// Loads a shared library by name; nullptr when it cannot be loaded. Libraries
// are never unloaded.
void* loadLibrary(const char* name);
// Looks up an exported symbol; nullptr when the library does not export it.
void* librarySymbol(void* library, const char* name);
// The same, as the function pointer type the caller declares for it.
template <typename Function>
Function librarySymbolAs(void* library, const char* name) {
  return reinterpret_cast<Function>(librarySymbol(library, name));
}

// ---- GUI RPC connections ------------------------------------------------------

// Opens a TCP connection to a socket address filled by the GUI RPC library
// (RPC_CLIENT::get_ip_addr: a sockaddr_storage holding an IPv4 or IPv6
// address). The receive timeout is set before connecting, so that a peer that
// accepts and never answers blocks a receive for at most that long. Returns 0
// with *socket set, or a system error number with no socket left open.
int connectWithReceiveTimeout(const void* socketAddress, int receiveTimeoutMillis, int* socket);

// ---- timer signal -------------------------------------------------------------

// The BOINC runtime sends a 10 Hz timer signal to the main thread; a blocking
// receive with a receive timeout is never restarted after a signal, so a GUI
// RPC request would fail after 0.1 s. Requests keep the signal blocked on the
// calling thread while they run; a signal that arrives meanwhile is delivered
// when the mask is restored.
// Windows: the runtime's timer is a thread of its own that sends no signal,
// so there is nothing to block; both calls do nothing and blocking returns 0.
struct SignalMask {
  alignas(16) unsigned char storage[128];  // the thread's previous mask
};
// Blocks the timer signal on the calling thread, saving the previous mask.
// Returns 0, or a system error number (the mask is then unchanged).
int blockTimerSignal(SignalMask* saved);
// Puts back the mask saved by blockTimerSignal.
void restoreSignalMask(const SignalMask& saved);

// ---- GPU vendor libraries -----------------------------------------------------

// File names under which the GPU probes load the vendor libraries of this
// system: the CUDA driver, AMD's CAL runtime and the OpenCL ICD loader.
extern const char* const cudaDriverLibraryName;
extern const char* const calRuntimeLibraryName;
extern const char* const openClLoaderLibraryName;

// ---- fault guard --------------------------------------------------------------

// How a guarded call ended.
constexpr int guardCompleted = 0;           // fn returned
constexpr int guardException = 1;           // fn let a C++ exception out
constexpr int guardAccessViolation = 2;     // invalid memory access (SIGSEGV)
constexpr int guardBusError = 3;            // misaligned or unmapped access (SIGBUS)
constexpr int guardIllegalInstruction = 4;  // SIGILL
constexpr int guardArithmeticFault = 5;     // SIGFPE

// Runs fn(context) so that a C++ exception or a processor fault raised inside
// it (foreign code such as a GPU driver) ends only fn, and returns how it
// ended. Fault handlers are in place for the duration of the call only; the
// handlers that were installed before (the BOINC runtime's) are back when
// this returns, whatever happened.
//
// After a fault, fn's frames are abandoned without unwinding: while fn calls
// code that may fault it must hold no object that needs destruction. A fault
// on another thread during the call goes to the handler installed before. A
// stack overflow is not caught. Main thread only; not reentrant.
int runGuarded(void (*fn)(void* context), void* context);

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
// ---- display adapters ---------------------------------------------------------

// Where a Linux system lists its PCI devices in sysfs.
constexpr const char* pciDevicesRoot = "/sys/bus/pci/devices";

// A display adapter as Windows' adapter enumeration describes it, so that the
// project reads the same fields from every platform.
struct DisplayAdapter {
  // "PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssSSSS&REV_rr": hexadecimal, upper case;
  // SUBSYS holds the subsystem device id, then the subsystem vendor id.
  std::string deviceId;
  // The device's name in the PCI ID database; empty when it has none.
  std::string deviceString;
};

// Windows: the adapters EnumDisplayDevicesA lists, with its DeviceID and
// DeviceString as given; sysfsRoot is not used there. POSIX:
// Lists the PCI display controllers (class 0x03xxxx) found below sysfsRoot,
// one directory per device holding the files vendor, device, subsystem_vendor,
// subsystem_device, revision and class, in ascending order of directory name.
// A device without readable class, vendor and device is left out; a missing
// subsystem or revision file reads as 0. Returns 0, or a
// system error number when the root cannot be listed (adapters then empty).
int listDisplayAdapters(std::vector<DisplayAdapter>* adapters,
                        const char* sysfsRoot = pciDevicesRoot);

// ---- other processes ----------------------------------------------------------
// Files named after the process that writes them (scratch files) are left
// behind when that process is killed; whether their writer still runs tells a
// leftover from a file still being written.

// Whether a process with this id exists, whoever owns it.
bool processExists(int pid);

// ---- whole files read with a bound ----------------------------------------------
// A file from outside (an uploaded result) is read whole only when it is a
// regular file no larger than a bound: a FIFO with no writer would block the
// open and the reads for ever, and a device or an ever-growing file would
// grow the text without end. The open does not wait. POSIX only: the
// project-side tool that reads uploads runs on the project's Linux server.

enum class WholeFileStatus {
  kRead = 0,         // text holds the whole file
  kMissing = 1,      // no such file (or a path through a non-folder); error set
  kUnavailable = 2,  // cannot be opened or read now; error holds the reason
  kFolder = 3,       // a folder
  kNotRegular = 4,   // a FIFO, socket or device
  kTooLarge = 5,     // more than maxBytes (text is then empty)
};

// Reads path into text. The bound is checked against the size before the
// first read and again while reading (the file may grow meanwhile).
[[nodiscard]] WholeFileStatus readRegularFile(const char* path, std::size_t maxBytes,
                                              std::string* text, std::string* error);

}  // namespace platform

#endif
