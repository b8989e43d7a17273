#pragma once
// SaneSourceTest: the test program as a TWAIN application of the real manager, scanning from
// SANE's `test` backend through the SANE module, and scanimage scanning the same job.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dsm/source_interface.h"
#include "protocol/fix32.h"
#include "tests/support/dib_decoder.h"

namespace Pictavo::Test {

// TWAIN records are packed: a field is copied out before gtest binds a reference to it.
template <class T>
constexpr T Field(T value) {
  return value;
}

// An image as scanimage wrote it (PNM): samples of 8 bits (16-bit ones as their high byte),
// lineart as 0 white / 1 black, colour as 0x00RRGGBB.
struct ReferenceImage {
  int width = 0;
  int height = 0;
  int channels = 1;
  bool lineart = false;
  std::vector<std::uint32_t> pixels;  // top row first
  std::uint32_t Colour(int x, int y) const;  // as 0x00RRGGBB
};

// Runs scanimage on the test device with the fixture's configuration; nothing when it fails.
// scanimage writes each line as the backend sent it: where a line holds bytes beyond its
// pixels (the test backend's ppl-loss), `rowBytes` is the length of a written line.
std::optional<ReferenceImage> ScanWithScanimage(const std::filesystem::path& configDir,
                                                const std::vector<std::string>& args, std::size_t rowBytes = 0);

// A PNM file as ReferenceImage holds it (scanimage's, or one of ours); nothing when it does not
// read. `rowBytes` as for ScanWithScanimage.
std::optional<ReferenceImage> ReadPnm(const std::filesystem::path& file, std::size_t rowBytes = 0);

struct TransferResult {
  Pictavo::TW_UINT16 rc = 0;
  Pictavo::TW_UINT16 condition = 0;  // after a failure
  std::optional<DecodedDib> dib;
  Pictavo::TDCImageInfo info{};
  Pictavo::TW_UINT16 infoRc = 0;
  Pictavo::TW_UINT16 pending = 0;  // MSG_ENDXFER's count
  int strips = 0;                  // a memory transfer's
};

class SaneSourceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // test.conf: the backend's defaults, with these options changed (option -> value as the
  // file writes it, e.g. {"mode", "Color"}). Takes effect at the next manager session.
  void Configure(const std::map<std::string, std::string>& options);

 public:
  // One directory for the whole test program: libsane reads SANE_CONFIG_DIR once per
  // process, and the files in it at every sane_init (each manager session).
  static std::filesystem::path ConfigDir();

 protected:
  Pictavo::TW_UINT16 OpenManager();
  std::vector<std::string> ListSources();
  Pictavo::TW_UINT16 OpenSource(const char* name = "test:0");
  Pictavo::TW_UINT16 CloseSource();
  const Pictavo::TDCIdentity& Source() const { return FSource; }  // as the manager opened it
  Pictavo::TW_UINT16 Call(Pictavo::TW_UINT32 DG, Pictavo::TW_UINT16 DAT, Pictavo::TW_UINT16 MSG, void* data);
  Pictavo::TW_UINT16 Condition();

  // MSG_SET of a one-value container.
  Pictavo::TW_UINT16 SetCapability(Pictavo::TW_UINT16 cap, Pictavo::TW_UINT16 itemType, Pictavo::TW_UINT32 item);
  Pictavo::TW_UINT16 SetFix32(Pictavo::TW_UINT16 cap, double value);
  // MSG_GET: the container's type and bytes (the block is freed).
  struct CapabilityRead {
    Pictavo::TW_UINT16 rc = 0;
    Pictavo::TW_UINT16 conType = 0;
    std::vector<std::byte> bytes;
  };
  CapabilityRead GetCapability(Pictavo::TW_UINT16 cap, Pictavo::TW_UINT16 msg = Pictavo::MSG_GET);

  // MSG_ENABLEDS, then the events the source reported, as the application's loop hands them
  // over (LastEvents()).
  Pictavo::TW_UINT16 Enable(bool showUI = false);
  const std::vector<Pictavo::TW_UINT16>& LastEvents() const { return FEvents; }
  std::vector<Pictavo::TW_UINT16> PumpEvents();
  Pictavo::TW_UINT16 Disable();
  // DAT_IMAGEINFO, DAT_IMAGENATIVEXFER, DAT_PENDINGXFERS / MSG_ENDXFER.
  TransferResult TransferOne();
  // The same through DAT_IMAGEMEMXFER (ICAP_XFERMECH memory) in buffers of `bufferSize` bytes
  // (0: the source's preferred size): the strips, checked to come in order and to fit the
  // image and the buffer, put together as a DIB would show them (chocolate's table).
  TransferResult TransferOneInMemory(Pictavo::TW_UINT32 bufferSize = 0);
  // Every page until the pending count is 0 (at most `limit`); then disabled.
  std::vector<TransferResult> TransferAll(int limit = 20);

 private:
  std::filesystem::path FDir;
  HMODULE FModule = 0;
  Pictavo::TDSMEntryProc FEntry = nullptr;
  Pictavo::TDCIdentity FApp{};
  Pictavo::TDCIdentity FSource{};
  bool FManagerOpen = false;
  bool FSourceOpen = false;
  std::vector<Pictavo::TW_UINT16> FEvents;
};

// Fields of a capability container as the source filled it (little-endian, packed).
inline std::uint16_t U16At(const std::vector<std::byte>& bytes, std::size_t offset) {
  std::uint16_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 2);
  return value;
}

inline std::uint32_t U32At(const std::vector<std::byte>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// A TW_FIX32 item: the whole part in the low half, the fraction in the high half.
inline double Fix32At(const std::vector<std::byte>& bytes, std::size_t offset) {
  return Pictavo::Fix32ToDouble(Pictavo::Fix32FromBits(U32At(bytes, offset)));
}

// An enumeration's items of 16 bits.
inline std::vector<std::uint16_t> EnumerationItems(const std::vector<std::byte>& bytes) {
  std::vector<std::uint16_t> items;
  const std::uint32_t count = U32At(bytes, 2);
  for (std::uint32_t i = 0; i < count; ++i) items.push_back(U16At(bytes, 14 + 2 * i));
  return items;
}

// Whether the delivered page shows what scanimage scanned, pixel for pixel.
::testing::AssertionResult SamePixels(const DecodedDib& dib, const ReferenceImage& reference);

}  // namespace Pictavo::Test
