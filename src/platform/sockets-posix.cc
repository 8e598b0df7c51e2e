/*
 * Opens a stream connection to an IPv4 or IPv6 address, with a receive timeout set before
 * connecting. An unsupported address family fails before a descriptor exists. On success the
 * caller owns the descriptor; on failure it is closed here and the caller gets -1 with an errno
 * value.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/sockets.h"

namespace platform {

namespace {

// A connect interrupted by a signal goes on in the background; wait for its
// outcome instead of starting over.
int finishInterruptedConnect(int fd) {
  pollfd writable = {fd, POLLOUT, 0};
  while (::poll(&writable, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  // Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for connected.
  int error = 0;
  socklen_t length = sizeof(error);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

int connectWithReceiveTimeout(const void* socketAddress, int receiveTimeoutMillis, int* socket) {
  *socket = -1;
  const sockaddr_storage* address = static_cast<const sockaddr_storage*>(socketAddress);
  int length = 0;
  if (int error = socketAddressLength(socketAddress, &length)) return error;
  int fd = ::socket(address->ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  timeval timeout;
  // 2500 ms becomes 2 s and 500000 us; 0 leaves receives without a time limit.
  timeout.tv_sec = receiveTimeoutMillis / 1000;
  timeout.tv_usec = (receiveTimeoutMillis % 1000) * 1000;
  int error = 0;
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
    error = errno;
  } else if (::connect(fd, reinterpret_cast<const sockaddr*>(address),
                       static_cast<socklen_t>(length)) != 0) {
    error = errno == EINTR ? finishInterruptedConnect(fd) : errno;
  }
  if (error != 0) {
    ::close(fd);
    return error;
  }
  *socket = fd;
  return 0;
}

}  // namespace platform
