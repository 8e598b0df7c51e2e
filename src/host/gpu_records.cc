#include "host/gpu_records.h"

#include <cstring>

#include "client/client_link.h"
#include "output/log.h"
#include "output/result_writer.h"

GpuInventory gpuInventory;
ProbeMessages gpuMessages;

namespace {

void writeOwnDetection(const GpuLibraries& libraries) {
  detectGpus(gpuInventory, gpuMessages, libraries);
  for (const GpuRecord& gpu : gpuInventory) {
    resultRecord<format::Gpu>(gpu.vendor, gpu.deviceNum, gpu.name, gpu.target, gpu.computeUnits,
                              gpu.clockMHz);
  }
  // Lines carry device names: text, never a format.
  for (const std::string& line : gpuMessages) resultRecord<format::GpuMessage>(line);
}

// The chip family number as the client sent it. BOINC's CALtarget enumerates
// chips only up to RV730 (7), but the client stores any number there, and
// reading a later chip's number (Cypress is 8) through the enum type is
// undefined: its bytes are read as the integer they hold.
int calTargetNumber(const CALtarget& target) {
  static_assert(sizeof(CALtarget) == sizeof(int), "CALtarget holds an int");
  int number = 0;
  std::memcpy(&number, &target, sizeof number);
  return number;
}

// A version 6 client describes one GPU per vendor; other counts are logged.
void writeClientView() {
  const COPROC_ATI& ati = clientHostInfo.coprocs.ati;
  if (ati.count == 1) {
    resultRecord<format::Gpu>("ATI/AMD", 0, ati.name, calTargetNumber(ati.attribs.target),
                              static_cast<int>(ati.attribs.numberOfSIMD),
                              static_cast<int>(ati.attribs.engineClock));
  } else {
    logLine("%s Nombre de GPU ATI/AMD non conforme: %d\n", logPrefix(), ati.count);
  }
  const COPROC_NVIDIA& nvidia = clientHostInfo.coprocs.nvidia;
  if (nvidia.count == 1) {
    resultRecord<format::Gpu>("NVIDIA", 0, nvidia.prop.name, -1, nvidia.prop.multiProcessorCount,
                              nvidia.prop.clockRate / 1000);
  } else {
    logLine("%s Nombre de GPU NVIDIA non conforme: %d\n", logPrefix(), nvidia.count);
  }
}

}  // namespace

void writeGpuRecords(const GpuLibraries& libraries) {
  if (fetchHostInfo() != 0) {
    logLine("%s Erreur reception host_info\n", logPrefix());
    return;
  }
  // The processor is always the first resource type.
  if (clientHostInfo.coprocs.n_rsc < 2) return;
  if (fetchClientVersion() == 7) {
    writeOwnDetection(libraries);
    return;
  }
  if (fetchClientVersion() == 6) writeClientView();
}
