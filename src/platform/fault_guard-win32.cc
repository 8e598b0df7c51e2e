#include <windows.h>

#include "platform/fault_guard.h"
#include "platform/platform.h"

namespace platform {

namespace {

// Register buffer of __builtin_setjmp: frame, resume address, stack pointer
// and two spare words.
void* guardReturn[5];
volatile int faultOutcome = guardCompleted;
volatile DWORD guardedThread = 0;

// The processor faults the guard takes over; 0 for every other exception,
// among them the ones that carry C++ exceptions through the unwinder.
int outcomeOf(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return guardAccessViolation;
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return guardBusError;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return guardIllegalInstruction;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
      return guardArithmeticFault;
    default:
      return 0;
  }
}

// Where a fault resumes: an ordinary frame on the faulting thread's stack, out
// of the exception dispatch, which jumps back into runGuarded.
__attribute__((noreturn, noinline)) void jumpBack() { __builtin_longjmp(guardReturn, 1); }

// First in the chain of vectored handlers, so that a fault inside fn reaches
// the guard before the BOINC runtime's crash handler. The fault is finished
// as handled, with the thread sent to jumpBack; everything else (other
// threads, other exceptions) goes on to the handlers installed before.
LONG CALLBACK onException(EXCEPTION_POINTERS* exception) {
  if (::GetCurrentThreadId() != guardedThread) return EXCEPTION_CONTINUE_SEARCH;
  int outcome = outcomeOf(exception->ExceptionRecord->ExceptionCode);
  if (outcome == 0) return EXCEPTION_CONTINUE_SEARCH;
  faultOutcome = outcome;
  CONTEXT* context = exception->ContextRecord;
  // Below the faulting frame, aligned as at a function's entry. The Windows
  // build is x86-64 only (cmake/mingw-w64-x86_64.cmake).
  context->Rsp = ((context->Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
  context->Rip = reinterpret_cast<DWORD64>(&jumpBack);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

int runGuarded(void (*fn)(void* context), void* context) {
  faultOutcome = guardCompleted;
  guardedThread = ::GetCurrentThreadId();
  void* handler = ::AddVectoredExceptionHandler(1, onException);

  volatile int outcome = guardCompleted;
  if (__builtin_setjmp(guardReturn) == 0) {
    outcome = callCatchingExceptions(fn, context);
  } else {
    outcome = faultOutcome;
  }

  if (handler != nullptr) ::RemoveVectoredExceptionHandler(handler);
  guardedThread = 0;
  return outcome;
}

}  // namespace platform
