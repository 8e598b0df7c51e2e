#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/errors-win32.h"
#include "platform/platform.h"

namespace platform {

// The attributes come from the directory entry: the file is not opened, so a
// file the BOINC client holds open without sharing is read as well.
int pathInfo(const char* path, PathInfo* info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
    return errnoFromWindowsError(::GetLastError());
  }
  info->isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->size = info->isDirectory ? 0
                                 : (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                       static_cast<std::uint64_t>(data.nFileSizeLow);
  return 0;
}

int syncFile(std::FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  if (!::FlushFileBuffers(handle)) return errnoFromWindowsError(::GetLastError());
  return 0;
}

}  // namespace platform
