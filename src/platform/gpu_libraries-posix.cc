#include "platform/platform.h"

namespace platform {

// Versioned names, as the runtime packages install them: the unversioned
// links come only with the development packages.
const char* const cudaDriverLibraryName = "libcuda.so.1";
const char* const calRuntimeLibraryName = "libaticalrt.so";
const char* const openClLoaderLibraryName = "libOpenCL.so.1";

}  // namespace platform
