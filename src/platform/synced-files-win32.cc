#include <windows.h>

#include "platform/errors-win32.h"
#include "platform/platform.h"

namespace platform {

namespace {

// How long a replacement waits for another program (a virus scanner, a
// backup or indexing service) to let go of the target: attempts, and the
// pause between two of them.
constexpr int kMoveAttempts = 50;
constexpr DWORD kMovePauseMillis = 100;

bool heldByAnotherProgram(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

}  // namespace

int writeFileSynced(const char* path, const std::string& content) {
  HANDLE file = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errnoFromWindowsError(::GetLastError());

  int error = 0;
  const char* next = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    DWORD piece = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(file, next, piece, &written, nullptr)) {
      error = errnoFromWindowsError(::GetLastError());
      break;
    }
    next += written;
    left -= written;
  }
  if (error == 0 && !::FlushFileBuffers(file)) error = errnoFromWindowsError(::GetLastError());
  if (!::CloseHandle(file) && error == 0) error = errnoFromWindowsError(::GetLastError());
  return error;
}

// rename() refuses an existing target on Windows; MoveFileEx replaces it in
// one step, and the write-through flag returns only once the move is on the
// storage device.
int renameFile(const char* from, const char* to) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
    if (attempt > 0) ::Sleep(kMovePauseMillis);
    if (::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    error = ::GetLastError();
    if (!heldByAnotherProgram(error)) break;
  }
  return errnoFromWindowsError(error);
}

int removeFile(const char* path) {
  if (!::DeleteFileA(path)) return errnoFromWindowsError(::GetLastError());
  return 0;
}

}  // namespace platform
