/*
 * Loads shared libraries and finds their symbols through dlopen and dlsym.
 */
#include <dlfcn.h>

#include "platform/platform.h"

namespace platform {

void* loadLibrary(const char* name) { return ::dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* librarySymbol(void* library, const char* name) {
  // glibc's dlsym takes a null handle as RTLD_DEFAULT and would search the whole program.
  if (library == nullptr) return nullptr;
  return ::dlsym(library, name);
}

}  // namespace platform
