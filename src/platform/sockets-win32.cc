// winsock2.h brings windows.h in, after Winsock 2 (not before it, which would
// bring the old Winsock).
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/errors-win32.h"
#include "platform/platform.h"
#include "platform/sockets.h"

namespace platform {

int connectWithReceiveTimeout(const void* socketAddress, int receiveTimeoutMillis, int* socket) {
  *socket = -1;
  const sockaddr_storage* address = static_cast<const sockaddr_storage*>(socketAddress);
  int length = 0;
  if (int error = socketAddressLength(socketAddress, &length)) return error;
  SOCKET handle = ::socket(address->ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (handle == INVALID_SOCKET) return errnoFromSocketError(::WSAGetLastError());
  // Not inherited by programs the process might start.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
  // Winsock takes the receive timeout as a DWORD of milliseconds.
  DWORD timeout = static_cast<DWORD>(receiveTimeoutMillis);
  int error = 0;
  if (::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof(timeout)) != 0 ||
      ::connect(handle, reinterpret_cast<const sockaddr*>(address), length) != 0) {
    error = errnoFromSocketError(::WSAGetLastError());
  }
  if (error != 0) {
    ::closesocket(handle);
    return error;
  }
  // The GUI RPC client keeps its socket in an int; socket handles are small
  // kernel handle values, which fit.
  *socket = static_cast<int>(handle);
  return 0;
}

}  // namespace platform
