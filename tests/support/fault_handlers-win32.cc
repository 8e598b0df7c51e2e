#include <windows.h>

#include "support/fault_handlers.h"

FaultHandlers currentFaultHandlers() {
  // The filter can only be read by setting another; it is put back at once.
  LPTOP_LEVEL_EXCEPTION_FILTER filter = ::SetUnhandledExceptionFilter(nullptr);
  ::SetUnhandledExceptionFilter(filter);
  return {reinterpret_cast<std::uintptr_t>(filter)};
}
