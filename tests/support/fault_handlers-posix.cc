/*
 * Queries the current action of four fault signals through sigaction() with a null new action and
 * flattens each into handler and flag, so two snapshots compare with ==.
 */
#include <signal.h>

#include "support/fault_handlers.h"

FaultHandlers currentFaultHandlers() {
  FaultHandlers handlers;
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
    struct sigaction action;
    sigaction(signalNumber, nullptr, &action);
    bool withInfo = (action.sa_flags & SA_SIGINFO) != 0;
    handlers.push_back(withInfo ? reinterpret_cast<std::uintptr_t>(action.sa_sigaction)
                                : reinterpret_cast<std::uintptr_t>(action.sa_handler));
    handlers.push_back(withInfo);
  }
  return handlers;
}
