// The hard failure a fake vendor library shows on request.
#ifndef VANTREL_TESTS_HOST_FAKES_FAKE_FAULT_H
#define VANTREL_TESTS_HOST_FAKES_FAKE_FAULT_H

#include <stdexcept>

#include "host/fakes/fake_gpu_setup.h"

// Through a volatile pointer, so the compiler cannot turn the write into
// something else than a real access to address 0.
inline int* volatile fakeNowhere = nullptr;

[[noreturn]] inline void fakeFault(FakeFault fault) {
  if (fault == FakeFault::cppException) throw std::runtime_error("driver exception");
  *fakeNowhere = 1;
  throw std::logic_error("unreachable");
}

#endif
