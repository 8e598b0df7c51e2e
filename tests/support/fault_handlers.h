// What a processor fault would reach in this process beyond a fault guard,
// read without changing it, so that a test can check that a guard leaves the
// process's fault handling as it found it. POSIX: the actions of SIGSEGV,
// SIGBUS, SIGILL and SIGFPE (handler and SA_SIGINFO); Windows: the unhandled
// exception filter (vectored handlers cannot be listed).
#ifndef VANTREL_TESTS_SUPPORT_FAULT_HANDLERS_H
#define VANTREL_TESTS_SUPPORT_FAULT_HANDLERS_H

#include <cstdint>
#include <vector>

using FaultHandlers = std::vector<std::uintptr_t>;

FaultHandlers currentFaultHandlers();

#endif
