#pragma once
// libsane for the whole process: initialised when a device is opened, and let go at each
// manager session's discovery when no device is open, so that each session reads SANE's
// configuration and finds the devices anew (the listing itself runs in a child process); never ended at the process's end (see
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

// The devices to offer as sources, in SANE's order, as sane_get_devices lists them in a
// short-lived child process: the backends it loads (every one SANE is configured with) go with
// it, and none stays in this process; a device opened later loads only its own. libsane is
// let go first when no device is open. Names that cannot be a TWAIN ProductName (empty, too
// long, not printable) are left out with a note; a child that does not answer in time is
// killed, and no device is offered.
std::vector<DeviceInfo> DiscoverDevices();

}  // namespace Pictavo::Dsm::Sane
