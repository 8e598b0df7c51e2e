#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

// The adapters as Windows enumerates them: no device name, indexes 0, 1, ...
// until the first failure, the fields copied as Windows fills them. Windows
// keeps no sysfs tree; sysfsRoot is not used.
int listDisplayAdapters(std::vector<DisplayAdapter>* adapters, const char* sysfsRoot) {
  (void)sysfsRoot;
  adapters->clear();
  for (DWORD index = 0;; ++index) {
    DISPLAY_DEVICEA device;
    std::memset(&device, 0, sizeof device);
    device.cb = sizeof device;
    if (!::EnumDisplayDevicesA(nullptr, index, &device, 0)) break;
    DisplayAdapter adapter;
    adapter.deviceId.assign(device.DeviceID, strnlen(device.DeviceID, sizeof device.DeviceID));
    adapter.deviceString.assign(device.DeviceString,
                                strnlen(device.DeviceString, sizeof device.DeviceString));
    adapters->push_back(adapter);
  }
  return 0;
}

}  // namespace platform
