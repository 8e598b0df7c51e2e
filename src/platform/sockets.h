// What the GUI RPC connections of both systems (sockets-*.cc) share. Internal
// to the platform layer.
#ifndef VANTREL_PLATFORM_SOCKETS_H
#define VANTREL_PLATFORM_SOCKETS_H

namespace platform {

// The length of the socket address connectWithReceiveTimeout is given (a
// sockaddr_storage holding an IPv4 or IPv6 address) for connect(); returns 0
// with *length set, or EAFNOSUPPORT for any other address family.
int socketAddressLength(const void* socketAddress, int* length);

}  // namespace platform

#endif
