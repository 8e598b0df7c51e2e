/*
 * Builds one GPU list from three driver probes. Each probe runs under platform::runGuarded and
 * fills its own run structure; only after all three have ended are the results copied into the
 * caller's inventory. CUDA and CAL devices go in first, because each OpenCL device is then
 * compared with those two lists and either dropped as a duplicate or numbered after the devices
 * already counted in its group.
 */
#include "host/gpu_detection.h"

#include <cstring>
#include <vector>

#include "host/cal_probe.h"
#include "host/nvidia_probe.h"
#include "host/opencl_probe.h"

namespace {

// What each guarded probe works on. The lists live here, outside the probe's
// frames, so that what it listed before a fault survives the fault.
struct NvidiaRun {
  const char* library;
  std::vector<NvidiaGpu> gpus;
  ProbeMessages messages;
  // Stays 0 when a fault cuts the probe short, so the result of runGuarded has to be tested as
  // well.
  int outcome = 0;
};
struct CalRun {
  const char* library;
  std::vector<CalGpu> gpus;
  ProbeMessages messages;
};
struct OpenClRun {
  const char* library;
  GpuInventory devices;
  ProbeMessages messages;
};

// The guard passes its context as an untyped pointer, so each of these functions must be paired
// with its own run structure in detectGpus.
void runNvidia(void* context) {
  NvidiaRun& run = *static_cast<NvidiaRun*>(context);
  run.outcome = probeNvidia(run.library, run.gpus, run.messages);
}
void runCal(void* context) {
  CalRun& run = *static_cast<CalRun*>(context);
  probeCal(run.library, run.gpus, run.messages);
}
void runOpenCl(void* context) {
  OpenClRun& run = *static_cast<OpenClRun*>(context);
  probeOpenCl(run.library, run.devices, run.messages);
}

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

void appendAll(ProbeMessages& messages, const ProbeMessages& lines) {
  messages.insert(messages.end(), lines.begin(), lines.end());
}

// The next free number in each vendor group. The CUDA and CAL devices advance it first: after two
// CUDA devices, an NVIDIA device that only OpenCL lists gets number 2.
struct GroupCounters {
  int nvidia = 0;
  int amd = 0;
  int intel = 0;
  int other = 0;
};

// vendor may point into device itself; the text is written to a separate copy, so source and
// destination never overlap.
GpuRecord recordOf(const GpuRecord& device, const char* vendor, int deviceNum, int target) {
  GpuRecord record = device;
  copyGpuText(record.vendor, vendor);
  record.deviceNum = deviceNum;
  record.target = target;
  return record;
}

// One OpenCL device: dropped with a line when its vendor probe already
// reported it, otherwise added under its group's next number.
void mergeOpenClDevice(const GpuRecord& device, const std::vector<NvidiaGpu>& nvidiaGpus,
                       const std::vector<CalGpu>& calGpus, GroupCounters& counters,
                       GpuInventory& inventory, ProbeMessages& messages) {
  const char* vendor = device.vendor;
  // This test must stay ahead of the AMD one: the search is case-sensitive, and "NVIDIA
  // CORPORATION" contains "ATI".
  if (contains(vendor, "NVIDIA")) {
    for (const NvidiaGpu& gpu : nvidiaGpus) {
      if (contains(device.name, gpu.name)) {
        addProbeMessage(messages, "Device %s already detected as NVIDIA %s\n", device.name,
                        gpu.name);
        return;
      }
    }
    inventory.push_back(recordOf(device, vendor, counters.nvidia++, -1));
    return;
  }
  if (contains(vendor, "ATI") || contains(vendor, "AMD") ||
      contains(vendor, "Advanced Micro Devices, Inc.")) {
    for (const CalGpu& gpu : calGpus) {
      // Names are not compared here, since the CAL name is looked up from the target number.
      // Target and SIMD count must both agree: target 8 with 20 units does not match target 8 with
      // 18, and that device is added.
      if (gpu.target == device.target && gpu.numberOfSIMD == device.computeUnits) {
        addProbeMessage(messages, "Device %s already detected as AMD %s\n", device.name, gpu.name);
        return;
      }
    }
    // AMD is the one group that keeps the device's target; the others store -1.
    inventory.push_back(recordOf(device, "ATI/AMD", counters.amd++, device.target));
    return;
  }
  if (contains(vendor, "intel_gpu") || contains(vendor, "Intel(R) Corporation")) {
    inventory.push_back(recordOf(device, "Intel", counters.intel++, -1));
    return;
  }
  // An unrecognised vendor keeps its own vendor text, but all such devices share one number
  // sequence.
  inventory.push_back(recordOf(device, vendor, counters.other++, -1));
}

}  // namespace

void detectGpus(GpuInventory& inventory, ProbeMessages& messages, const GpuLibraries& libraries) {
  GroupCounters counters;

  NvidiaRun nvidia;
  nvidia.library = libraries.nvidia;
  if (platform::runGuarded(runNvidia, &nvidia) != platform::guardCompleted || nvidia.outcome != 0) {
    addProbeMessage(messages, "Caught SIGSEGV in NVIDIA GPU detection\n");
  }
  CalRun cal;
  cal.library = libraries.cal;
  if (platform::runGuarded(runCal, &cal) != platform::guardCompleted) {
    addProbeMessage(messages, "Caught SIGSEGV in ATI GPU detection\n");
  }
  OpenClRun openCl;
  openCl.library = libraries.openCl;
  if (platform::runGuarded(runOpenCl, &openCl) != platform::guardCompleted) {
    addProbeMessage(messages, "Caught SIGSEGV in OpenCL detection\n");
  }

  // Messages of a probe that listed at least one GPU are dropped, even if it stopped early; the
  // guard line above is kept in either case.
  if (nvidia.gpus.empty()) appendAll(messages, nvidia.messages);
  for (const NvidiaGpu& gpu : nvidia.gpus) {
    GpuRecord record;
    copyGpuText(record.name, gpu.name);
    copyGpuText(record.vendor, "NVIDIA");
    // Integer division drops the remainder: 1476500 kHz becomes 1476 MHz.
    record.clockMHz = gpu.clockKHz / 1000;
    record.computeUnits = gpu.multiprocessors;
    record.deviceNum = gpu.ordinal;
    record.target = -1;
    inventory.push_back(record);
    ++counters.nvidia;
  }

  if (cal.gpus.empty()) appendAll(messages, cal.messages);
  for (const CalGpu& gpu : cal.gpus) {
    GpuRecord record;
    copyGpuText(record.name, gpu.name);
    copyGpuText(record.vendor, "ATI/AMD");
    record.clockMHz = gpu.engineClock;
    record.computeUnits = gpu.numberOfSIMD;
    record.deviceNum = gpu.ordinal;
    record.target = gpu.target;
    inventory.push_back(record);
    ++counters.amd;
  }

  // Returning here loses nothing, as the CUDA and CAL devices are already in the inventory.
  if (openCl.devices.empty()) {
    appendAll(messages, openCl.messages);
    return;
  }
  for (const GpuRecord& device : openCl.devices) {
    mergeOpenClDevice(device, nvidia.gpus, cal.gpus, counters, inventory, messages);
  }
}
