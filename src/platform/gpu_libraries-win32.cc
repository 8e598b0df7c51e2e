#include "platform/platform.h"

namespace platform {

// The names under which the drivers install their libraries in the system
// folder.
const char* const cudaDriverLibraryName = "nvcuda.dll";
const char* const calRuntimeLibraryName = "amdcalrt.dll";
const char* const openClLoaderLibraryName = "OpenCL.dll";

}  // namespace platform
