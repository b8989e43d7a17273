#pragma once
// Capability negotiation of a SANE source: DG_CONTROL / DAT_CAPABILITY with MSG_GET,
// MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT, MSG_SET and MSG_RESET, answered from the
// device's options (dsm/sane/sane_options.h) and the few settings the source keeps itself.
// A capability the device has no option for is refused with TWCC_CAPUNSUPPORTED: the light
// path without a transparency unit, the feeder without one, duplex without a "source" choice
// naming it, the paper size without a scan area, brightness, contrast and threshold without
// those options (their TWAIN ranges laid onto the options' own), CAP_FEEDERLOADED without a
// feeder and a "page-loaded" sensor. CAP_AUTOFEED and ICAP_ROTATION have no well-known SANE
// option and are refused always. ICAP_ORIENTATION and
// ICAP_BITDEPTHREDUCTION are refused on every device: SANE delivers pages as they lie and
// thresholds lineart in the backend, and turning or halftoning pages here would only pretend
// to be the scanner's.
#include "dsm/sane/sane_device.h"
#include "dsm/sane/sane_options.h"
#include "dsm/source_kit/handed_memory.h"
#include "dsm/source_kit/triplet_result.h"
#include "protocol/transfer_records.h"

namespace Pictavo::Dsm::Sane {

// What the source keeps itself; everything else lives in the device's options.
struct SourceSettings {
  TW_UINT16 units = TWUN_INCHES;
  TW_UINT16 pixelFlavor = TWPF_CHOCOLATE;
  TW_INT16 xferCount = -1;  // -1: every page the feeder holds
  bool indicators = true;
  TW_UINT16 xferMech = TWSX_NATIVE;  // ICAP_XFERMECH: native, file or memory
  TW_UINT16 fileFormat = TWFF_BMP;   // ICAP_IMAGEFILEFORMAT: as DAT_SETUPFILEXFER's default
};

struct CapabilityContext {
  SaneDevice& device;
  SourceSettings& settings;
  const OptionDefaults& defaults;
};

// Answers the message for capability.Cap over the source's rules
// (dsm/source_kit/capability_negotiation.h).
TripletResult NegotiateCapability(TW_UINT16 msg, TTWCapability& capability, CapabilityContext& context,
                                  const HandedMemory& memory);

}  // namespace Pictavo::Dsm::Sane
