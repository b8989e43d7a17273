#pragma once
// What the virtual scanner has been told: every negotiated setting, kept in units that do not
// change with ICAP_UNITS (dots per inch, inches on the bed; dsm/source_kit/units.h converts).
#include <cstdint>
#include <optional>

#include "dsm/source_kit/units.h"
#include "protocol/fix32.h"
#include "protocol/transfer_records.h"
#include "protocol/twain_records.h"

namespace Pictavo::Dsm::VirtualScanner {

// The glass: a letter-wide, A4-long flatbed.
constexpr double kBedWidthInches = 8.5;
constexpr double kBedHeightInches = 11.69;

constexpr double kMinResolutionDpi = 50.0;
constexpr double kMaxResolutionDpi = 1200.0;
constexpr double kDefaultResolutionDpi = 100.0;  // a full page in RGB is about 3 MB: quick to scan
constexpr double kNativeResolutionDpi = 600.0;   // what the optics resolve; other values are interpolated

// The sheets the document feeder holds when scanning starts. Its sheets may be larger than
// the glass: a paper size sets the frame directly (up to A3).
constexpr int kFeederSheets = 5;

// The threshold of black and white by TWBR_THRESHOLD: a dot whose luminance is below it is
// black (ICAP_THRESHOLD, 0 to 255).
constexpr double kDefaultThreshold = 128.0;

// The largest image the scanner delivers. A full bed at 600 dpi fits; larger images would need
// hundreds of megabytes and are refused at transfer with TWCC_LOWMEMORY.
constexpr std::uint64_t kMaxImagePixels = 36'000'000;

// A rectangle on the bed, in inches from its top-left corner.
struct BedFrame {
  double left = 0.0;
  double top = 0.0;
  double right = kBedWidthInches;
  double bottom = kBedHeightInches;
};

struct ScannerSettings {
  TW_UINT16 pixelType = TWPT_RGB;
  TW_UINT16 bitDepth = 24;
  TW_UINT16 bitDepthReduction = TWBR_THRESHOLD;
  TW_UINT16 units = TWUN_INCHES;
  TW_UINT16 orientation = TWOR_ROT0;
  TW_UINT16 pixelFlavor = TWPF_CHOCOLATE;
  TW_UINT16 lightPath = TWLP_REFLECTIVE;
  TW_INT16 xferCount = -1;  // -1: as many pages as the feeder holds
  TW_UINT16 xferMech = TWSX_NATIVE;
  bool tiles = false;                 // memory transfers in tiles rather than strips
  TW_UINT16 compression = TWCP_NONE;  // memory transfers (virtual_scanner_compression.h)
  TW_UINT16 fileFormat = TWFF_BMP;    // file transfers: BMP or TIFF
  bool indicators = true;
  bool feederEnabled = true;  // false: one sheet from the glass per acquisition
  bool autoFeed = true;       // the feeder takes the next sheet by itself (it always does)
  bool duplexEnabled = false;  // with the feeder: front, back, front, back
  TW_UINT16 paperSize = TWSS_NONE;  // TWSS_NONE: the frame decides
  double brightness = 0.0;  // -1000 to 1000 (ImageControls, virtual_scanner_chart.h)
  double contrast = 0.0;    // -1000 to 1000
  double threshold = kDefaultThreshold;
  TW_UINT16 rotation = 0;   // degrees clockwise on top of the orientation: 0, 90, 180 or 270
  double xDpi = kDefaultResolutionDpi;
  double yDpi = kDefaultResolutionDpi;
  BedFrame frame;
};

// ---- The coming image --------------------------------------------------------------------
struct ImageGeometry {
  std::int32_t scanWidth;   // the frame in dots, as it lies on the bed
  std::int32_t scanLength;
  std::int32_t width;       // the delivered image, after the orientation's rotation
  std::int32_t length;
  double xDpi;              // of the delivered image: swapped with yDpi by a quarter turn
  double yDpi;
};

ImageGeometry ScannedImageGeometry(const ScannerSettings& settings);
bool QuarterTurn(TW_UINT16 orientation);
// The turn the delivered image has: the orientation and the rotation together, as a TWOR value.
TW_UINT16 DeliveredTurn(const ScannerSettings& settings);

// ---- Paper sizes -------------------------------------------------------------------------
// The frame of a paper size (protocol/paper_sizes.h) from the top-left corner; TWSS_NONE's
// is the bed. Nothing for a size the scanner does not know.
std::optional<BedFrame> PaperFrame(TW_UINT16 twss);

// ---- Sheets and sides --------------------------------------------------------------------
// Page `pageIndex` (0 for the first) of a batch: its sheet (1 for the first) and side.
struct SheetSide {
  std::uint32_t sheet;
  bool back;
};
SheetSide SideOfPage(std::uint32_t pageIndex, bool duplex);
// Both sides are scanned with duplex, which needs the feeder.
inline bool Duplexing(const ScannerSettings& settings) { return settings.duplexEnabled && settings.feederEnabled; }

}  // namespace Pictavo::Dsm::VirtualScanner
