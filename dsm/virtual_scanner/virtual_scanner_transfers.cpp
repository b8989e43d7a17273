// The virtual scanner's memory and file transfers: the page in strips or tiles made as they are
// asked for, or written as a BMP or TIFF file where the application says. The core
// (dsm/source_kit/source_session.cpp) checks the triplets, the buffers and the states.
#include "dsm/virtual_scanner/virtual_scanner_files.h"
#include "dsm/virtual_scanner/virtual_scanner_progress.h"
#include "dsm/virtual_scanner/virtual_scanner_session.h"
#include "protocol/global_memory.h"

namespace Pictavo::Dsm::VirtualScanner {

std::optional<TDCSetupMemXfer> ScannerSession::BufferSizes() const { return StripSource::BufferSizes(FSettings); }

TripletResult ScannerSession::TransferStrip(TDCImageMemXfer& strip, std::span<std::uint8_t> buffer) {
  if (!FStrips) FStrips = std::make_unique<StripSource>(FPagesDone + 1, FSettings);
  const TripletResult result = FStrips->Next(strip, buffer);
  if (result.returnCode == TWRC_XFERDONE && FSettings.indicators) {
    const ImageGeometry image = ScannedImageGeometry(FSettings);
    ShowPageProgress(FPagesDone + 1, image.width, image.length);
  }
  return result;
}

TripletResult ScannerSession::DescribePalette(TDCPalette8& palette) {
  const std::vector<Rgb> table = ColourTableOf(FSettings);
  if (table.empty() || table.size() > 256) return Refused(TWCC_BADPROTOCOL);  // no palette for true colour
  palette = TDCPalette8{};
  palette.NumColors = static_cast<TW_UINT16>(table.size());
  palette.PaletteType = TWPA_RGB;
  for (std::size_t i = 0; i < table.size(); ++i) {
    palette.Colors[i] = {static_cast<TW_UINT8>(i), table[i].red, table[i].green, table[i].blue};
  }
  return kSucceeded;
}

TripletResult ScannerSession::TransferFile(const std::string& fileName, TW_UINT16 format) {
  const ImageGeometry image = ScannedImageGeometry(FSettings);
  const auto dots = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.length);
  if (dots > kMaxImagePixels) return Refused(TWCC_LOWMEMORY);
  const TGlobalBlock dib(BuildDib(ScannedChart(FSettings, FPagesDone), FSettings, Memory()));
  const TGlobalLock lock(dib.Handle());
  if (!lock) return Refused(TWCC_LOWMEMORY);
  if (const TW_UINT16 failure = WritePageFile(fileName, format, std::as_bytes(lock.Bytes())); failure != TWCC_SUCCESS) {
    return Refused(failure);
  }
  if (FSettings.indicators) ShowPageProgress(FPagesDone + 1, image.width, image.length);
  return TripletResult{TWRC_XFERDONE, TWCC_SUCCESS};
}

}  // namespace Pictavo::Dsm::VirtualScanner
