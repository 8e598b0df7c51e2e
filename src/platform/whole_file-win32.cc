/*
 * Reads a disk file of at most maxBytes into a string, telling folders, devices, missing files and
 * oversized ones apart by status. The size is checked once up front and again while reading. Text
 * is left empty on any status but kRead; error is set only where a system call failed.
 */
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/errors-win32.h"
#include "platform/platform.h"

namespace platform {

WholeFileStatus readRegularFile(const char* path, std::size_t maxBytes, std::string* text,
                                std::string* error) {
  text->clear();
  DWORD attributes = ::GetFileAttributesA(path);
  // Folders are sorted out first because CreateFileA, without backup semantics, refuses them with
  // access denied, which would end as kUnavailable.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return WholeFileStatus::kFolder;
  }
  // Sharing writes lets the open succeed while another program is writing the file, so its size
  // may still change.
  HANDLE handle = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    int code = errnoFromWindowsError(::GetLastError());
    *error = std::strerror(code);
    return code == ENOENT ? WholeFileStatus::kMissing : WholeFileStatus::kUnavailable;
  }
  // Pipes and character devices are not disk files.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return WholeFileStatus::kNotRegular;
  }
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle, &size)) {
    *error = std::strerror(errnoFromWindowsError(::GetLastError()));
    ::CloseHandle(handle);
    return WholeFileStatus::kUnavailable;
  }
  if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    ::CloseHandle(handle);
    return WholeFileStatus::kTooLarge;
  }
  text->reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[1 << 16];
  while (true) {
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
      *error = std::strerror(errnoFromWindowsError(::GetLastError()));
      ::CloseHandle(handle);
      text->clear();
      return WholeFileStatus::kUnavailable;
    }
    if (got == 0) break;
    // With maxBytes 100000, a first piece of 65536 fits, but a second of 40000 would make 105536
    // and ends in kTooLarge.
    if (text->size() + got > maxBytes) {
      ::CloseHandle(handle);
      text->clear();
      return WholeFileStatus::kTooLarge;
    }
    text->append(buffer, got);
  }
  ::CloseHandle(handle);
  return WholeFileStatus::kRead;
}

}  // namespace platform
