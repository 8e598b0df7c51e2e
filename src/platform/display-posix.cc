#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <pci/pci.h>
}

#include "platform/platform.h"

namespace platform {

namespace {

// Reads a sysfs attribute holding one hexadecimal number ("0x10de\n").
bool readHexAttribute(const std::string& path, unsigned long* value) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  char text[64] = "";
  bool ok = std::fgets(text, sizeof text, file) != nullptr;
  std::fclose(file);
  if (!ok) return false;
  char* end = nullptr;
  *value = std::strtoul(text, &end, 16);
  return end != text;
}

unsigned long hexAttributeOrZero(const std::string& path) {
  unsigned long value = 0;
  return readHexAttribute(path, &value) ? value : 0;
}

// The access is used for name lookups only, so pci_init (which probes the
// hardware access methods and quits the process when none works) is never
// called, and the handlers it would install are set here. A missing or
// unreadable pci.ids must not print anything: the device name is then simply
// unknown. libpci raises errors only when it runs out of memory and expects the
// handler not to return.
void quietMessage(char*, ...) {}
// The GNU spelling: libpci's pointer type carries noreturn, which clang checks.
__attribute__((noreturn)) void outOfMemory(char*, ...) { std::abort(); }

}  // namespace

int listDisplayAdapters(std::vector<DisplayAdapter>* adapters, const char* sysfsRoot) {
  adapters->clear();
  DIR* directory = ::opendir(sysfsRoot);
  if (directory == nullptr) return errno;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    names.push_back(entry->d_name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());

  pci_access* access = nullptr;
  for (const std::string& name : names) {
    std::string device = std::string(sysfsRoot) + "/" + name + "/";
    unsigned long classCode = 0, vendorId = 0, deviceId = 0;
    if (!readHexAttribute(device + "class", &classCode) || (classCode >> 16) != 0x03) continue;
    if (!readHexAttribute(device + "vendor", &vendorId) ||
        !readHexAttribute(device + "device", &deviceId)) {
      continue;
    }
    unsigned long subsystemVendor = hexAttributeOrZero(device + "subsystem_vendor");
    unsigned long subsystemDevice = hexAttributeOrZero(device + "subsystem_device");
    unsigned long revision = hexAttributeOrZero(device + "revision");

    DisplayAdapter adapter;
    char id[128];
    std::snprintf(id, sizeof id, "PCI\\VEN_%04lX&DEV_%04lX&SUBSYS_%04lX%04lX&REV_%02lX",
                  vendorId & 0xffff, deviceId & 0xffff, subsystemDevice & 0xffff,
                  subsystemVendor & 0xffff, revision & 0xff);
    adapter.deviceId = id;

    if (access == nullptr) {
      access = pci_alloc();
      if (access != nullptr) {
        access->error = outOfMemory;
        access->warning = quietMessage;
        access->debug = quietMessage;
      }
    }
    if (access != nullptr) {
      char buffer[256];
      // Only the ID database: udev's hardware database may name devices
      // differently from one host to the next.
      const char* deviceName =
          pci_lookup_name(access, buffer, sizeof buffer,
                          PCI_LOOKUP_DEVICE | PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB,
                          static_cast<int>(vendorId), static_cast<int>(deviceId));
      if (deviceName != nullptr) adapter.deviceString = deviceName;
    }
    adapters->push_back(adapter);
  }
  if (access != nullptr) pci_cleanup(access);
  return 0;
}

}  // namespace platform
