/*
 * Loads DLLs and finds their exports through the Windows loader.
 */
#include <windows.h>

#include "platform/platform.h"

namespace platform {

void* loadLibrary(const char* name) { return static_cast<void*>(::LoadLibraryA(name)); }

void* librarySymbol(void* library, const char* name) {
  // The result of a failed loadLibrary can be passed in and finds nothing.
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform
