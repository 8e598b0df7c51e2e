// Windows error codes as the system error numbers (errno values) that the
// platform functions return on every system. Internal to the Windows files of
// the platform layer.
#ifndef VANTREL_PLATFORM_ERRORS_WIN32_H
#define VANTREL_PLATFORM_ERRORS_WIN32_H

namespace platform {

// A GetLastError() code; EIO for codes without a closer errno value.
int errnoFromWindowsError(unsigned long error);
// A WSAGetLastError() code; EIO for codes without a closer errno value.
int errnoFromSocketError(int error);

}  // namespace platform

#endif
