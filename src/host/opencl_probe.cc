/*
 * Resolves the OpenCL entry points at run time and turns the devices they list into GpuRecords.
 * probeOpenCl stores the entry points in file-level pointers, and describeDevice calls through
 * them, so it may run only once the null checks have passed. Up to and including the platform
 * list, a failure ends the probe with a message; after that, a failing platform or device is
 * skipped silently and the walk goes on. The device name then selects the target through the code
 * name table, which needs no library.
 */
#include "host/opencl_probe.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

// OpenCL entry points, with the standard's types: handles are pointers,
// every call returns 0 (CL_SUCCESS) on success.
using ClGetPlatformIDs = std::int32_t (*)(std::uint32_t entries, void** platforms,
                                          std::uint32_t* count);
using ClGetPlatformInfo = std::int32_t (*)(void* platform, std::uint32_t parameter,
                                           std::size_t size, void* value, std::size_t* sizeOut);
using ClGetDeviceIDs = std::int32_t (*)(void* platform, std::uint64_t type, std::uint32_t entries,
                                        void** devices, std::uint32_t* count);
using ClGetDeviceInfo = std::int32_t (*)(void* device, std::uint32_t parameter, std::size_t size,
                                         void* value, std::size_t* sizeOut);

// Both capacities size the arrays on the stack and are also passed as the entry limit, so the
// library cannot write past them. The counts it returns are clamped to the same values before the
// loops.
constexpr std::uint32_t platformCapacity = 16;
constexpr std::uint32_t deviceCapacity = 64;
// Also the size passed for record.name and record.vendor, so those GpuRecord arrays must hold at
// least this many bytes.
constexpr std::size_t textSize = 256;

constexpr std::uint32_t platformVersion = 0x0901;
// Device types are bits in OpenCL: 0x4 is GPU and 0x8 accelerator, together 0xC. The processor
// bit, 0x2, stays out.
constexpr std::uint64_t gpuAndAcceleratorTypes = 0x4 | 0x8;
constexpr std::uint32_t deviceName = 0x102B;
constexpr std::uint32_t deviceVendor = 0x102C;
constexpr std::uint32_t deviceMaxComputeUnits = 0x1002;
constexpr std::uint32_t deviceMaxClockFrequency = 0x100C;

// Set anew by each probeOpenCl call and null until the first one.
void* openClLibrary = nullptr;
ClGetPlatformIDs clGetPlatformIDs = nullptr;
ClGetPlatformInfo clGetPlatformInfo = nullptr;
ClGetDeviceIDs clGetDeviceIDs = nullptr;
ClGetDeviceInfo clGetDeviceInfo = nullptr;

// Fills record from the device; false when any of the four answers failed.
bool describeDevice(void* device, GpuRecord& record) {
  std::uint32_t computeUnits = 0;
  std::uint32_t clock = 0;
  // An early return leaves the record partly filled, so the caller must drop it on false. A text
  // longer than the buffer counts as a failed answer too, since OpenCL rejects a size that is too
  // small.
  if (clGetDeviceInfo(device, deviceName, textSize, record.name, nullptr) != 0) return false;
  if (clGetDeviceInfo(device, deviceVendor, textSize, record.vendor, nullptr) != 0) return false;
  if (clGetDeviceInfo(device, deviceMaxComputeUnits, sizeof computeUnits, &computeUnits, nullptr) !=
      0) {
    return false;
  }
  if (clGetDeviceInfo(device, deviceMaxClockFrequency, sizeof clock, &clock, nullptr) != 0) {
    return false;
  }
  // Ends the text even when a driver filled the whole buffer; the strstr search in openClTargetOf
  // depends on it.
  record.name[textSize - 1] = '\0';
  record.vendor[textSize - 1] = '\0';
  record.computeUnits = static_cast<int>(computeUnits);
  record.clockMHz = static_cast<int>(clock);
  return true;
}

}  // namespace

// A longer name that contains another must stand after it. The number of rows must equal
// openClCodenameCount: a missing row would leave a null codename for strstr to read. Several names
// may share a target, as SUMO and WinterPark do with 12.
const OpenClCodename openClCodenames[openClCodenameCount] = {
    {"RV770", 5},       {"RV710", 6},       {"RV730", 7},        {"Cypress", 8},
    {"Juniper", 9},     {"Redwood", 10},    {"Cedar", 11},       {"SUMO", 12},
    {"WinterPark", 12}, {"SUPERSUMO", 13},  {"BeaverCreek", 13}, {"Wrestler", 14},
    {"Loveland", 14},   {"Cayman", 15},     {"Kuai", 16},        {"Barts", 17},
    {"Turks", 18},      {"Caicos", 19},     {"Tahiti", 20},      {"Pitcairn", 21},
    {"Capeverde", 22},  {"Devastator", 23}, {"Scrapper", 24},    {"Oland", 25},
    {"Bonaire", 26},    {"Casper", 27},     {"Slimer", 28},      {"Kalindi", 29},
    {"Hainan", 30},     {"Curacao", 31},    {"Hawaii", 32},      {"Skunk", 33},
    {"Tonga", 34},      {"Vesuvius", 35},   {"Tobago", 36},      {"Trinidad", 37},
    {"Grenada", 38},    {"Fiji", 39},
};

// The loop has no early exit on purpose: "SUPERSUMO" first matches SUMO (12), then its own row
// (13), and 13 is returned. The match is case-sensitive.
int openClTargetOf(const char* deviceName) {
  int target = -1;
  for (const OpenClCodename& row : openClCodenames) {
    if (std::strstr(deviceName, row.codename) != nullptr) target = row.target;
  }
  return target;
}

void probeOpenCl(const char* libraryName, GpuInventory& devices, ProbeMessages& messages) {
  openClLibrary = platform::loadLibrary(libraryName);
  if (openClLibrary == nullptr) {
    addProbeMessage(messages, "No OpenCL library found\n");
    return;
  }
  // All four pointers are fetched first and then checked in turn, so the message names the first
  // one missing, and no OpenCL call is made unless all are there.
  clGetPlatformIDs = platform::librarySymbolAs<ClGetPlatformIDs>(openClLibrary, "clGetPlatformIDs");
  clGetPlatformInfo =
      platform::librarySymbolAs<ClGetPlatformInfo>(openClLibrary, "clGetPlatformInfo");
  clGetDeviceIDs = platform::librarySymbolAs<ClGetDeviceIDs>(openClLibrary, "clGetDeviceIDs");
  clGetDeviceInfo = platform::librarySymbolAs<ClGetDeviceInfo>(openClLibrary, "clGetDeviceInfo");
  if (clGetPlatformIDs == nullptr) {
    addProbeMessage(messages, "clGetPlatformIDs() missing from OpenCL library\n");
    return;
  }
  if (clGetPlatformInfo == nullptr) {
    addProbeMessage(messages, "clGetPlatformInfo() missing from OpenCL library\n");
    return;
  }
  if (clGetDeviceIDs == nullptr) {
    addProbeMessage(messages, "clGetDeviceIDs() missing from OpenCL library\n");
    return;
  }
  if (clGetDeviceInfo == nullptr) {
    addProbeMessage(messages, "clGetDeviceInfo() missing from OpenCL library\n");
    return;
  }

  void* platforms[platformCapacity] = {};
  std::uint32_t platformCount = 0;
  if (clGetPlatformIDs(platformCapacity, platforms, &platformCount) != 0) {
    addProbeMessage(messages, "clGetPlatformIDs() failed to return any OpenCL platforms\n");
    return;
  }
  // The count is what the library has, which may exceed what it could
  // return into the list.
  if (platformCount > platformCapacity) platformCount = platformCapacity;

  for (std::uint32_t p = 0; p < platformCount; ++p) {
    char version[textSize];
    // Only the return code matters here: a platform that cannot state its version is passed over.
    if (clGetPlatformInfo(platforms[p], platformVersion, sizeof version, version, nullptr) != 0) {
      continue;
    }
    void* deviceList[deviceCapacity] = {};
    std::uint32_t deviceCount = 0;
    // A platform of processors only answers "no device" (-1).
    if (clGetDeviceIDs(platforms[p], gpuAndAcceleratorTypes, deviceCapacity, deviceList,
                       &deviceCount) != 0) {
      continue;
    }
    if (deviceCount > deviceCapacity) deviceCount = deviceCapacity;
    for (std::uint32_t d = 0; d < deviceCount; ++d) {
      // A fresh record for each device, so nothing from a failed description carries over to the
      // next one.
      GpuRecord record;
      if (!describeDevice(deviceList[d], record)) continue;
      if (record.name[0] == '\0' || record.vendor[0] == '\0') continue;
      // Stays -1 for a name without a listed code name; the record is kept all the same.
      record.target = openClTargetOf(record.name);
      devices.push_back(record);
    }
  }
}
