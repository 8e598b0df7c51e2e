#include <windows.h>

#include <cerrno>
#include <string>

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

bool isDirectory(const char* path) {
  DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether a directory above path is a file instead (the first one found,
// walking up, that exists decides).
bool fileInThePath(const char* path) {
  std::string above = path;
  for (;;) {
    std::string::size_type separator = above.find_last_of("/\\");
    if (separator == std::string::npos || separator == 0) return false;
    above.erase(separator);
    DWORD attributes = ::GetFileAttributesA(above.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
}

// The error number of a failure at a file path, as POSIX says it where
// Windows says less: Windows denies access to a path that names a directory
// (no program holds it, and it does not go away by waiting: EISDIR), and
// finds no path where a directory of it is a file (ENOTDIR).
int errnoForFileAt(const char* path, DWORD error) {
  if (error == ERROR_ACCESS_DENIED && isDirectory(path)) return EISDIR;
  if (error == ERROR_PATH_NOT_FOUND && fileInThePath(path)) return ENOTDIR;
  return errnoFromWindowsError(error);
}

}  // namespace

int writeFileSynced(const char* path, const std::string& content) {
  HANDLE file = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errnoForFileAt(path, ::GetLastError());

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
    if (!heldByAnotherProgram(error) || isDirectory(to)) break;
  }
  return errnoForFileAt(to, error);
}

int removeFile(const char* path) {
  if (!::DeleteFileA(path)) return errnoFromWindowsError(::GetLastError());
  return 0;
}

}  // namespace platform
