#pragma once
// libsane for the whole process: initialised on first use, and again for each manager
// session's discovery (when no device is open), so that each session reads SANE's
// configuration and finds the devices anew; never ended at the process's end (see
// sane_runtime.cpp). The module stays loaded once loaded (it is linked with -z nodelete):
// SANE backends keep threads and libraries of their own (USB, zeroconf), which are not safe
// to unload with the module (backend fault SB-6).
#include <string>
#include <vector>

namespace Pictavo::Dsm::Sane {

// One device as sane_get_devices describes it; the strings checked and cut to size.
struct DeviceInfo {
  std::string name;    // the SANE device name, e.g. "test:0": the source's ProductName
  std::string vendor;  // Manufacturer
  std::string model;   // ProductFamily
};

// The environment variable that adds network devices to the list (any non-empty value but
// "0"). Without it only local devices are looked for: network backends wait seconds for
// answers that usually never come, and every program of the component lists sources as it
// starts.
constexpr const char kNetworkVariable[] = "PICTAVO_SANE_NETWORK";

// Initialises libsane if need be; false when it cannot be.
bool EnsureSane();
// Counted by SaneDevice: libsane is not restarted under an open device.
void DeviceOpened();
void DeviceClosed();

// Restarts libsane when no device is open, then sane_get_devices: the devices to offer as
// sources, in SANE's order. Names that cannot be a
// TWAIN ProductName (empty, too long, not printable) are left out with a note.
std::vector<DeviceInfo> DiscoverDevices();

}  // namespace Pictavo::Dsm::Sane
