/*
 * Turns any C++ exception that leaves fn into a return code, dropping its details.
 */
#include "platform/fault_guard.h"

#include "platform/platform.h"

namespace platform {

__attribute__((noinline)) int callCatchingExceptions(void (*fn)(void* context), void* context) {
  try {
    fn(context);
  } catch (...) {
    return guardException;
  }
  return guardCompleted;
}

}  // namespace platform
