// What the fault guards of both systems (fault_guard-*.cc) share. Internal to
// the platform layer.
#ifndef VANTREL_PLATFORM_FAULT_GUARD_H
#define VANTREL_PLATFORM_FAULT_GUARD_H

namespace platform {

// Calls fn(context) and returns guardCompleted, or guardException when fn lets
// a C++ exception out. The try block lives in this function's frame, which a
// jump back from a fault abandons whole: the caller, where the jump lands,
// then has no try block to cross. Never inlined into the caller for that
// reason (it lives in a file of its own).
int callCatchingExceptions(void (*fn)(void* context), void* context);

}  // namespace platform

#endif
