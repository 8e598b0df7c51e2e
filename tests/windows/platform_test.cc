// The Windows platform layer against the system it wraps (Wine in the tests).
// Windows calls appear here only to set up what the layer is checked
// against: a file held open without sharing, a listening socket, a child
// process.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh directory under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  // The process id keeps test programs running side by side apart, the counter keeps the
  // directories of one process apart. The path can still exist from an earlier run that had the
  // same id, so it is emptied before it is created.
  TempDir() {
    path_ = fs::temp_directory_path() / ("vantrel-test-" + std::to_string(platform::processId()) +
                                         "-" + std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The overload with an error code does not throw: a file still open makes the removal fail on
    // Windows, and an exception leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // An empty name gives the directory's own path with a separator at its end, which PathInfo uses
  // as its directory case.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  // Shared by all instances and not atomic: directories are to be made from one thread at a time.
  static inline int counter_ = 0;
  fs::path path_;
};

std::string readWhole(const std::string& path) {
  // Binary, so that line ends and a Ctrl-Z byte come back as stored. A file that cannot be opened
  // reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWhole(const std::string& path, const std::string& content) {
  // The stream is a temporary, destroyed at the end of this statement: the content is written out
  // and the file closed before a test opens it without sharing. A failed write is not reported
  // here.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace

// ---- process ------------------------------------------------------------------

TEST(WindowsPlatform, ProcessFacts) {
  EXPECT_EQ(platform::processId(), static_cast<int>(::GetCurrentProcessId()));
  std::string directory;
  ASSERT_EQ(platform::currentDirectory(&directory), 0);
  // Compared as paths, where either separator counts as the same; the next check, on the text
  // itself, demands forward slashes.
  EXPECT_EQ(fs::path(directory), fs::current_path());
  EXPECT_EQ(directory.find('\\'), std::string::npos) << directory;
  EXPECT_GE(platform::logicalProcessorCount(), 1);
  unsigned hardware = std::thread::hardware_concurrency();
  // The standard library may answer 0 when it cannot tell the number; there is nothing to compare
  // with then.
  if (hardware > 0) {
    EXPECT_EQ(platform::logicalProcessorCount(), static_cast<int>(hardware));
  }
}

TEST(WindowsPlatform, ProcessExistsWhileItRuns) {
  EXPECT_TRUE(platform::processExists(platform::processId()));
  EXPECT_FALSE(platform::processExists(0));
  EXPECT_FALSE(platform::processExists(-1));

  // A child that has ended no longer exists once its last handle is closed.
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  // An array because CreateProcessA takes the command line as a pointer to non-const characters,
  // which a string literal does not convert to.
  char command[] = "cmd.exe /c exit 0";
  ASSERT_TRUE(::CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &child));
  int pid = static_cast<int>(child.dwProcessId);
  // The wait needs the process handle, so it comes before the handles are closed; a child that has
  // not ended within a minute fails the test here.
  ASSERT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  EXPECT_FALSE(platform::processExists(pid));
}

// ---- time -----------------------------------------------------------------------

TEST(WindowsPlatform, PerformanceCounterAndTimeStamp) {
  std::uint64_t frequency = 0;
  ASSERT_TRUE(platform::counterFrequency(&frequency));
  EXPECT_GT(frequency, 0u);
  std::uint64_t first = platform::counterValue();
  std::uint64_t second = platform::counterValue();
  // Equality is allowed: two readings can fall within one tick of the counter.
  EXPECT_GE(second, first);
  ASSERT_TRUE(platform::hasTimeStampCounter());
  std::uint64_t before = platform::serializedTimeStamp();
  EXPECT_GT(platform::serializedTimeStamp(), before);
  EXPECT_GT(platform::unixTime(), 1700000000LL);
}

TEST(WindowsPlatform, ClockOverrideReplacesAndRestores) {
  // The callbacks capture nothing; the one that has to remember something reaches this struct
  // through the context pointer.
  struct Fake {
    long long slept = 0;
  } fake;
  platform::ClockOverride clock;
  clock.context = &fake;
  clock.unixTime = [](void*) { return 42LL; };
  clock.sleepMillis = [](void* context, long long ms) { static_cast<Fake*>(context)->slept += ms; };
  clock.counterFrequency = [](void*, std::uint64_t* ticks) {
    *ticks = 7;
    return true;
  };
  clock.counterValue = [](void*) { return std::uint64_t{99}; };
  clock.hasTimeStampCounter = [](void*) { return false; };
  clock.serializedTimeStamp = [](void*) { return std::uint64_t{5}; };
  // From here to the reset the checks are EXPECT, not ASSERT: a fatal failure would return early
  // and leave later tests with an override whose context points to a dead local.
  platform::setClockOverride(&clock);
  EXPECT_EQ(platform::unixTime(), 42);
  // An hour asked for, none spent: the fake only adds 3600000 to slept.
  platform::sleepMillis(3600 * 1000);
  EXPECT_EQ(fake.slept, 3600 * 1000);
  std::uint64_t frequency = 0;
  EXPECT_TRUE(platform::counterFrequency(&frequency));
  EXPECT_EQ(frequency, 7u);
  EXPECT_EQ(platform::counterValue(), 99u);
  EXPECT_FALSE(platform::hasTimeStampCounter());
  EXPECT_EQ(platform::serializedTimeStamp(), 5u);
  // Null brings the system's clock back; the two checks below would see 42 and false if the fake
  // were still answering.
  platform::setClockOverride(nullptr);
  EXPECT_GT(platform::unixTime(), 1700000000LL);
  EXPECT_TRUE(platform::hasTimeStampCounter());
}

// ---- files ----------------------------------------------------------------------

TEST(WindowsPlatform, PathInfo) {
  TempDir dir;
  writeWhole(dir.file("data"), std::string(12345, 'x'));
  struct Case {
    std::string path;
    int error;
    bool isDirectory;
    std::uint64_t size;
  };
  // Windows has separate error codes for a missing file and for a missing directory on the way to
  // it; both have to come out as ENOENT. A directory reports size 0.
  const std::vector<Case> cases = {
      {dir.file("data"), 0, false, 12345},
      {dir.file(""), 0, true, 0},
      {dir.file("missing"), ENOENT, false, 0},
      {dir.file("missing/below"), ENOENT, false, 0},
  };
  for (const Case& c : cases) {
    platform::PathInfo info;
    EXPECT_EQ(platform::pathInfo(c.path.c_str(), &info), c.error) << c.path;
    // After a failure only the error code is checked; the content of info is left out of account.
    if (c.error != 0) continue;
    EXPECT_EQ(info.isDirectory, c.isDirectory) << c.path;
    EXPECT_EQ(info.size, c.size) << c.path;
  }
}

TEST(WindowsPlatform, PathInfoOfAFileHeldWithoutSharing) {
  TempDir dir;
  std::string path = dir.file("held");
  writeWhole(path, "1234567");
  // The share mode 0 refuses every other open for reading or writing until the handle is closed,
  // so the size has to be had without reading access to the file.
  HANDLE held = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  platform::PathInfo info;
  EXPECT_EQ(platform::pathInfo(path.c_str(), &info), 0);
  EXPECT_EQ(info.size, 7u);
  ::CloseHandle(held);
}

TEST(WindowsPlatform, FileReplacedWhole) {
  TempDir dir;
  std::string target = dir.file("cache");
  std::string scratch = dir.file("cache.tmp");
  writeWhole(target, "old content\n");
  std::string content(100000, 'n');
  ASSERT_EQ(platform::writeFileSynced(scratch.c_str(), content), 0);
  EXPECT_EQ(readWhole(scratch), content);
  // rename() refuses an existing target on Windows; the replacement does not.
  ASSERT_EQ(platform::renameFile(scratch.c_str(), target.c_str()), 0);
  EXPECT_EQ(readWhole(target), content);
  EXPECT_FALSE(fs::exists(scratch));

  // A missing source must not cost the target: the removal on the next line succeeds only if the
  // target is still there.
  EXPECT_EQ(platform::renameFile(dir.file("missing").c_str(), target.c_str()), ENOENT);
  EXPECT_EQ(platform::removeFile(target.c_str()), 0);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(platform::removeFile(target.c_str()), ENOENT);
  // The missing parent directory is reported, not created.
  EXPECT_EQ(platform::writeFileSynced(dir.file("missing/below").c_str(), "x"), ENOENT);
}

TEST(WindowsPlatform, ReplacementFailsWhileTheTargetStaysHeld) {
  TempDir dir;
  std::string target = dir.file("cache");
  std::string scratch = dir.file("cache.tmp");
  writeWhole(target, "old");
  writeWhole(scratch, "new");
  // With a share mode of 0 nobody else may delete or replace the file while this handle is open.
  HANDLE held = ::CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(platform::renameFile(scratch.c_str(), target.c_str()), EACCES);
  ::CloseHandle(held);
  // Read only after the handle is closed: while it was open, readWhole could not have opened the
  // target and would have returned an empty string. A failed replacement leaves both files as they
  // were.
  EXPECT_EQ(readWhole(target), "old");
  EXPECT_EQ(readWhole(scratch), "new");
}

TEST(WindowsPlatform, ReplacementWaitsForTheTargetToBeReleased) {
  TempDir dir;
  std::string target = dir.file("cache");
  std::string scratch = dir.file("cache.tmp");
  writeWhole(target, "old");
  writeWhole(scratch, "new");
  HANDLE held = ::CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The holder lets go once the replacement has found the target held: a
  // move of its own onto the target fails the same way while it holds it.
  std::atomic<bool> started{false};
  // The thread spins until the flag is set, so the handle is certain to be open up to the moment
  // before the replacement is called.
  std::thread holder([&] {
    while (!started) std::this_thread::yield();
    ::CloseHandle(held);
  });
  // Set right before the call, so that the release runs alongside it. Whichever of the two gets
  // ahead, the replacement has to end with 0.
  started = true;
  int error = platform::renameFile(scratch.c_str(), target.c_str());
  // Joined before any check: the handle is then closed for certain and readWhole can open the
  // target. Destroying a thread that was not joined would end the program.
  holder.join();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(readWhole(target), "new");
  EXPECT_FALSE(fs::exists(scratch));
}

// ---- libraries --------------------------------------------------------------------

TEST(WindowsPlatform, LibrariesAndSymbols) {
  EXPECT_STREQ(platform::cudaDriverLibraryName, "nvcuda.dll");
  EXPECT_STREQ(platform::calRuntimeLibraryName, "amdcalrt.dll");
  EXPECT_STREQ(platform::openClLoaderLibraryName, "OpenCL.dll");
  void* kernel = platform::loadLibrary("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(platform::librarySymbol(kernel, "GetCurrentProcessId"), nullptr);
  EXPECT_EQ(platform::librarySymbol(kernel, "NoSuchFunctionAnywhere"), nullptr);
  // A null library gives a null symbol, so the result of a failed load can be passed on without a
  // check in between.
  EXPECT_EQ(platform::librarySymbol(nullptr, "GetCurrentProcessId"), nullptr);
  EXPECT_EQ(platform::loadLibrary("no_such_library_anywhere.dll"), nullptr);
  using GetPid = DWORD(WINAPI*)();
  // Calling through the typed pointer shows that the address is the function's own. WINAPI in the
  // type matters on 32-bit x86, where a wrong calling convention would upset the stack.
  GetPid getPid = platform::librarySymbolAs<GetPid>(kernel, "GetCurrentProcessId");
  ASSERT_NE(getPid, nullptr);
  EXPECT_EQ(static_cast<int>(getPid()), platform::processId());
}

// ---- display adapters ---------------------------------------------------------------

TEST(WindowsPlatform, DisplayAdaptersAsWindowsEnumeratesThem) {
  std::vector<platform::DisplayAdapter> adapters;
  ASSERT_EQ(platform::listDisplayAdapters(&adapters, "unused on Windows"), 0);
  ASSERT_FALSE(adapters.empty());
  // The raw string's double backslash matches a single one, and the digits are upper case:
  // PCI\VEN_1234&DEV_ABCD&SUBSYS_00000000&REV_0A matches. regex_match wants the whole id, so
  // anything after the revision fails.
  const std::regex pciId(
      R"(PCI\\VEN_[0-9A-F]{4}&DEV_[0-9A-F]{4}&SUBSYS_[0-9A-F]{8}&REV_[0-9A-F]{2})");
  bool wineAdapter = false;
  for (const platform::DisplayAdapter& adapter : adapters) {
    // An adapter may come without an id and is passed over, so the Wine adapter looked for below
    // counts only if it has one.
    if (adapter.deviceId.empty()) continue;
    EXPECT_TRUE(std::regex_match(adapter.deviceId, pciId)) << adapter.deviceId;
    if (adapter.deviceString == "Wine Adapter") wineAdapter = true;
  }
  EXPECT_TRUE(wineAdapter) << "Wine names its adapter \"Wine Adapter\"";
}

// ---- fault guard --------------------------------------------------------------------

namespace {

// Both operands read at run time: a constant dividend of 1 would let the
// compiler replace the division by a comparison.
volatile int one = 1;
volatile int zero = 0;
// Volatile as well, so that the quotient is stored and the division cannot be dropped as unused.
volatile int sink = 0;

// Writes through the context, which shows both that the function ran and that the guard handed the
// pointer on.
void completes(void* context) { *static_cast<int*>(context) = 1; }
void throws(void*) { throw std::runtime_error("from a vendor library"); }
// The volatile target keeps the compiler from removing the store through a null pointer.
void accessViolation(void*) { *static_cast<volatile int*>(nullptr) = 1; }
void divideByZero(void*) { sink = one / zero; }
// On x86 this becomes an instruction that is undefined on purpose, which Windows raises as an
// illegal instruction.
void illegalInstruction(void*) { __builtin_trap(); }

// Handles nothing; it serves as an address that can be recognised when the filter is read back.
LONG WINAPI sentinelFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

}  // namespace

TEST(WindowsPlatform, FaultGuardCatchesFaultsAndExceptions) {
  struct Case {
    const char* name;
    void (*fn)(void*);
    int outcome;
  };
  const Case cases[] = {
      {"completes", completes, platform::guardCompleted},
      {"throws", throws, platform::guardException},
      {"access violation", accessViolation, platform::guardAccessViolation},
      {"integer divide by zero", divideByZero, platform::guardArithmeticFault},
      {"illegal instruction", illegalInstruction, platform::guardIllegalInstruction},
  };
  // Twice over: a guard that has caught a fault catches the next one too.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      // Set anew for each case, so that a 1 left by an earlier round cannot pass for this one's.
      int done = 0;
      EXPECT_EQ(platform::runGuarded(c.fn, &done), c.outcome) << c.name << ", round " << round;
      if (c.outcome == platform::guardCompleted) {
        EXPECT_EQ(done, 1);
      }
    }
  }
}

TEST(WindowsPlatform, FaultGuardLeavesTheHandlersAsFound) {
  LPTOP_LEVEL_EXCEPTION_FILTER original = ::SetUnhandledExceptionFilter(sentinelFilter);
  int done = 0;
  EXPECT_EQ(platform::runGuarded(accessViolation, &done), platform::guardAccessViolation);
  EXPECT_EQ(platform::runGuarded(throws, &done), platform::guardException);
  // The call returns the filter it replaces, so one line both restores the original and shows that
  // the sentinel was still installed after two caught faults.
  EXPECT_EQ(::SetUnhandledExceptionFilter(original), sentinelFilter);

  // A vectored handler installed before the guard: the guard's own comes
  // first while the guarded call runs, and the chain is whole afterwards.
  static std::atomic<int> seen{0};
  // The 1 puts this handler at the head of the chain. The lambda has to convert to a plain
  // function pointer and so cannot capture, which is why seen is static.
  PVOID own = ::AddVectoredExceptionHandler(1, [](EXCEPTION_POINTERS* e) -> LONG {
    if (e->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    ++seen;
    return EXCEPTION_CONTINUE_EXECUTION;  // raised by RaiseException below: resumable
  });
  ASSERT_NE(own, nullptr);
  // If the handler above saw this fault before the guard did, it would resume at the same store,
  // which would fault again without end. A count of 0 shows that the guard took it first.
  EXPECT_EQ(platform::runGuarded(accessViolation, &done), platform::guardAccessViolation);
  EXPECT_EQ(seen, 0);
  ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
  // Raised outside the guard, the exception reaches the test's handler: it is still registered,
  // and the guard no longer stands before it.
  EXPECT_EQ(seen, 1);
  ::RemoveVectoredExceptionHandler(own);
}

// ---- sockets --------------------------------------------------------------------------

namespace {

// A loopback listener on a port the system picks.
struct Listener {
  SOCKET socket = INVALID_SOCKET;
  sockaddr_storage address = {};
  Listener() {
    socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in* in = reinterpret_cast<sockaddr_in*>(&address);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free one; getsockname below writes the chosen port back into
    // address, which the tests then connect to.
    in->sin_port = 0;
    int length = sizeof(sockaddr_in);
    // The order matters and the first failure ends the chain. A socket that could not be created
    // shows up here too, as a failing bind.
    if (::bind(socket, reinterpret_cast<sockaddr*>(in), length) != 0 || ::listen(socket, 4) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(in), &length) != 0) {
      // The ASSERT macros return from the function and cannot be used in a constructor, so the
      // failure is recorded and the test goes on.
      ADD_FAILURE() << "no loopback listener: " << ::WSAGetLastError();
    }
  }
  ~Listener() {
    if (socket != INVALID_SOCKET) ::closesocket(socket);
  }
};

}  // namespace

TEST(WindowsPlatform, ConnectionWithReceiveTimeout) {
  // Winsock must be started before the listener is made, since its constructor already creates a
  // socket.
  ASSERT_EQ(platform::socketStartup(), 0);
  Listener listener;
  int client = -1;
  // One thread is enough: the system completes the connection into the listener's queue before
  // accept is called. The 200 is the receive timeout in milliseconds that the silent peer runs
  // into below.
  ASSERT_EQ(platform::connectWithReceiveTimeout(&listener.address, 200, &client), 0);
  ASSERT_GE(client, 0);
  SOCKET peer = ::accept(listener.socket, nullptr, nullptr);
  ASSERT_NE(peer, INVALID_SOCKET);

  // A peer that answers is heard.
  ASSERT_EQ(::send(peer, "hello", 5, 0), 5);
  char buffer[16];
  EXPECT_EQ(::recv(static_cast<SOCKET>(client), buffer, sizeof buffer, 0), 5);

  // A peer that stays silent ends the receive with a timeout, not a hang.
  EXPECT_EQ(::recv(static_cast<SOCKET>(client), buffer, sizeof buffer, 0), SOCKET_ERROR);
  // Read directly after the receive, before another socket call can replace the error.
  EXPECT_EQ(::WSAGetLastError(), WSAETIMEDOUT);
  ::closesocket(peer);
  ::closesocket(static_cast<SOCKET>(client));
}

TEST(WindowsPlatform, ConnectionFailures) {
  ASSERT_EQ(platform::socketStartup(), 0);
  sockaddr_storage closed;
  {
    Listener listener;
    // Copied out before the closing brace destroys the listener: the address outlives the socket
    // it belonged to.
    closed = listener.address;
  }  // the port is free again, nothing listens on it
  // Starts at a value that is not -1, so the check after the refused connection shows that the
  // failure itself set it.
  int client = 7;
  EXPECT_EQ(platform::connectWithReceiveTimeout(&closed, 200, &client), ECONNREFUSED);
  EXPECT_EQ(client, -1);

  sockaddr_storage unknown = {};
  // A family the connection does not handle, with the rest zeroed: it has to be turned down by its
  // family, not as a refused connection.
  unknown.ss_family = AF_UNIX;
  EXPECT_EQ(platform::connectWithReceiveTimeout(&unknown, 200, &client), EAFNOSUPPORT);
  EXPECT_EQ(client, -1);
}

// ---- timer signal -----------------------------------------------------------------------

TEST(WindowsPlatform, TimerSignalMaskIsANoOp) {
  platform::SignalMask saved;
  // The mask is filled by this call and handed back by the next, in that order.
  EXPECT_EQ(platform::blockTimerSignal(&saved), 0);
  platform::restoreSignalMask(saved);
}
