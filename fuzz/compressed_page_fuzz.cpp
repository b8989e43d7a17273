// A compressed memory page as a source might send it: its runs' bytes made into the page's file
// (a JPEG stream, or Group 4 data wrapped in a TIFF) and decoded into a DIB, as the engine does
// for an owner that takes DIBs. Whatever the bytes and the image information, nothing is read
// or written outside a buffer, a page either decodes to a DIB of the page's size or not at all,
// and no global block but that DIB is left.
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "platform/dib_layout.h"
#include "platform/linux/win32_hooks.h"
#include "protocol/global_memory.h"
#include "twain/compressed_page.h"

using namespace Pictavo;
using Pictavo::Fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::FuzzInput input(data, size);
  const bool group4 = (input.Byte() & 1) != 0;
  TDCImageInfo info{};
  // A page of at most 4096 x 4096 dots: beyond that the decoders' own bounds, not their
  // reading, decide, and the fuzzer's memory limit would be the finding.
  info.ImageWidth = input.Word() % 4097;
  info.ImageLength = static_cast<std::int16_t>(input.Word()) % 4097;
  info.BitsPerPixel = group4 ? 1 : 8;
  info.XResolution = {static_cast<TW_INT16>(input.Word()), input.Word()};
  info.YResolution = info.XResolution;
  const std::span<const std::uint8_t> coded = input.Rest();
  std::vector<std::uint8_t> file(coded.begin(), coded.end());

  const std::size_t blocks = Win32::LiveGlobalBlocks();
  const TPctCompression compression = group4 ? cpGroup4 : cpJpeg;
  if (!MakeCompressedPageFile(compression, info, (size & 1) != 0, file).empty()) return 0;
  if (group4) {
    Check(file.size() >= coded.size() + 8, "the TIFF lost the Group 4 data");
    Check(std::memcmp(file.data() + 8, coded.data(), coded.size()) == 0, "the TIFF changed the Group 4 data");
  } else {
    Check(file.size() == coded.size(), "the JPEG stream was changed");
  }
  const HGLOBAL dib = DecodeCompressedPage(compression, file, info, std::uint64_t{64} << 20);
  if (dib != HGLOBAL{}) {
    {
      const TGlobalLock lock(dib);
      Check(static_cast<bool>(lock) && lock.Bytes().size() >= Dib::kInfoHeaderSize, "a DIB without its header");
      std::int32_t width = 0;
      std::memcpy(&width, lock.Bytes().data() + Dib::kInfoWidthOffset, sizeof width);
      // A Group 4 page is as wide as its information says; a JPEG says its own size.
      if (group4) Check(width == info.ImageWidth, "a Group 4 page of another width");
    }
    GlobalFree(dib);
  }
  Check(Win32::LiveGlobalBlocks() == blocks, "a block of the page was left behind");
  return 0;
}
