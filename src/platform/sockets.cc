#include "platform/sockets.h"

// The socket address types under their system's headers; winsock2.h brings
// windows.h in after Winsock 2 (not before it, which would bring the old
// Winsock).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cerrno>

namespace platform {

int socketAddressLength(const void* socketAddress, int* length) {
  switch (static_cast<const sockaddr_storage*>(socketAddress)->ss_family) {
    case AF_INET:
      *length = sizeof(sockaddr_in);
      return 0;
    case AF_INET6:
      *length = sizeof(sockaddr_in6);
      return 0;
    default:
      return EAFNOSUPPORT;
  }
}

}  // namespace platform
