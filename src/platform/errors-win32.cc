/*
 * Two stateless switches fold many system codes into few errno values, so a caller can tell kinds
 * of failure apart but not recover the original code. Only the success code gives 0; an unlisted
 * code still comes back as a failure.
 */
#include "platform/errors-win32.h"

// winsock2.h brings windows.h in, after Winsock 2 (not before it, which would
// bring the old Winsock).
#include <winsock2.h>

#include <cerrno>

namespace platform {

int errnoFromWindowsError(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    // A missing drive, network share or module and a malformed name all read as plain "not found".
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_MOD_NOT_FOUND:
      return ENOENT;
    // A file that another program holds open or locked looks the same to callers as one without
    // permission.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    // Windows also uses ERROR_BUFFER_OVERFLOW for a file name that is too long.
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_HANDLE:
      return EINVAL;
    default:
      return EIO;
  }
}

// Winsock numbers its errors from 10000 up, apart from errno, so even like-named codes need
// translating: WSAETIMEDOUT is 10060, not ETIMEDOUT.
int errnoFromSocketError(int error) {
  switch (error) {
    case 0:
      return 0;
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    case WSAETIMEDOUT:
      return ETIMEDOUT;
    case WSAEAFNOSUPPORT:
    case WSAEPFNOSUPPORT:
      return EAFNOSUPPORT;
    case WSAENETUNREACH:
      return ENETUNREACH;
    case WSAEHOSTUNREACH:
      return EHOSTUNREACH;
    case WSAECONNRESET:
      return ECONNRESET;
    case WSAEADDRNOTAVAIL:
      return EADDRNOTAVAIL;
    case WSAEMFILE:
      return EMFILE;
    case WSAENOBUFS:
      return ENOBUFS;
    case WSAEINTR:
      return EINTR;
    case WSAEINVAL:
    case WSAEFAULT:
      return EINVAL;
    case WSANOTINITIALISED:  // socketStartup was not called
    case WSAENETDOWN:
      return ENETDOWN;
    default:
      return EIO;
  }
}

}  // namespace platform
