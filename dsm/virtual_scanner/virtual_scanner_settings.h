#pragma once
// What the virtual scanner has been told: every negotiated setting, kept in units that do not
// change with ICAP_UNITS (dots per inch, inches on the bed; dsm/source_kit/units.h converts).
#include <cstdint>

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

// The sheets the document feeder holds when scanning starts.
constexpr int kFeederSheets = 5;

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
  TW_UINT16 fileFormat = TWFF_BMP;    // file transfers: BMP or TIFF
  bool indicators = true;
  bool feederEnabled = true;  // false: one sheet from the glass per acquisition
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

}  // namespace Pictavo::Dsm::VirtualScanner
