// The fake manager's memory and file transfers.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "protocol/global_memory.h"
#include "protocol/record_string.h"
#include "tests/support/fake_dsm.h"

namespace Pictavo::Test {

using namespace Pictavo;

void FakeDsm::QueueMemoryPage(FakeMemoryPage page) {
  // Set by either kind of page and not cleared when the queues run empty.
  FOffersTransfers = true;
  FMemoryPages.push_back(std::move(page));
}

void FakeDsm::QueueFilePage(std::vector<std::uint8_t> bytes, TW_UINT16 code) {
  FOffersTransfers = true;
  FFilePages.emplace_back(std::move(bytes), code);
}

// A page counts until it is popped, so a memory page with some strips already delivered, or a file
// page that failed, is still included.
std::size_t FakeDsm::PagesStillToEnd() const { return FMemoryPages.size() + FFilePages.size(); }

// Answers the transfer triplets from the queued pages. An empty optional means the triplet is none
// of these and the caller has to answer it, which differs from a failure code.
std::optional<TW_UINT16> FakeDsm::Transfers(const LoggedTriplet& triplet, TW_MEMREF pData) {
  const auto is = [&](TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
    return triplet.DG == dg && triplet.DAT == dat && triplet.MSG == msg;
  };
  // Resets the condition code along with the answer, so an earlier failure does not linger after a
  // call that succeeded.
  const auto succeed = [this](TW_UINT16 code = TWRC_SUCCESS) {
    FCondition = TWCC_SUCCESS;
    return code;
  };
  if (is(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET)) {
    if (FMemoryPages.empty()) return Fail(TWCC_SEQERROR);
    *static_cast<TDCSetupMemXfer*>(pData) = FMemoryPages.front().Setup;
    // Asking for the buffer sizes already begins the page; Strip() clears the flag once the page's
    // last strip is delivered.
    FMemoryPageBegun = true;
    return succeed();
  }
  if (is(DG_IMAGE, DAT_PALETTE8, MSG_GET)) {
    if (FMemoryPages.empty()) return Fail(TWCC_SEQERROR);
    *static_cast<TDCPalette8*>(pData) = FMemoryPages.front().Palette;
    return succeed();
  }
  if (is(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET)) return Strip(pData);
  if (is(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET)) {
    // Remembered for the later DAT_IMAGEFILEXFER, which answers a sequence error while no name has
    // been set.
    FFileName = std::string(RecordString(static_cast<const TDCSetupFileXfer*>(pData)->FileName));
    return succeed();
  }
  if (is(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET)) {
    if (FFilePages.empty() || FFileName.empty()) return Fail(TWCC_SEQERROR);
    // This is a copy, not a reference: the pop below destroys the queued element while its bytes
    // are still to be written.
    auto [bytes, code] = FFilePages.front();
    // A failed page stays pending in state 6 until MSG_ENDXFER drops it.
    if (code != TWRC_FAILURE) FFilePages.pop_front();
    // Only a completed transfer writes a file; a page queued with TWRC_CANCEL leaves the disk
    // alone but still advances the state below.
    if (code == TWRC_XFERDONE) {
      std::ofstream file(FFileName, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!file) return Fail(TWCC_FILEWRITEERROR);
    }
    if (code == TWRC_FAILURE) return Fail(TWCC_BUMMER);
    FSourceState = StateAfter(FSourceState, triplet.DG, triplet.DAT, triplet.MSG, code, pData);
    return succeed(code);
  }
  return std::nullopt;
}

// Delivers the next strip of the front page, with FNextStrip as the position in it. Running out of
// strips before a final code gives a sequence error and leaves the page queued.
TW_UINT16 FakeDsm::Strip(TW_MEMREF pData) {
  if (FMemoryPages.empty()) return Fail(TWCC_SEQERROR);
  FakeMemoryPage& page = FMemoryPages.front();
  FMemoryPageBegun = true;
  if (FNextStrip >= page.Strips.size()) return Fail(TWCC_SEQERROR);
  // The position moves on before the strip's code is looked at, so a strip that fails is used up
  // and the next call gets the one after it.
  const FakeStrip& strip = page.Strips[FNextStrip++];
  auto* request = static_cast<TDCImageMemXfer*>(pData);
  // The queued header replaces the whole record, so the application's buffer description is saved
  // first and put back; otherwise the pointer to copy into would be lost.
  const TDCMemory memory = request->Memory;
  *request = strip.Header;
  request->Memory = memory;
  if (strip.Code == TWRC_FAILURE) return Fail(TWCC_BUMMER);
  // The bytes go into the buffer the application lent, never past it, whatever the header says.
  const std::size_t length = std::min<std::size_t>(strip.Bytes.size(), memory.Length);
  if ((memory.Flags & TWMF_HANDLE) != 0) {
    const TGlobalLock lock(HandleOfMemRef(memory.TheMem));
    if (!lock) return Fail(TWCC_BADVALUE);
    // The block's real size limits the copy once more: 500 strip bytes, a stated Length of 400 and
    // a block of 256 bytes copy 256.
    std::memcpy(lock.Bytes().data(), strip.Bytes.data(), std::min(length, lock.Bytes().size()));
  } else if (length > 0) {
    std::memcpy(memory.TheMem, strip.Bytes.data(), length);
  }
  // Copied out because the pop below destroys the page, and the strip reference with it, before
  // the code is returned.
  const TW_UINT16 code = strip.Code;
  FSourceState = StateAfter(FSourceState, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, code, pData);
  if (code == TWRC_XFERDONE || code == TWRC_CANCEL) {
    FMemoryPages.pop_front();
    FNextStrip = 0;
    FMemoryPageBegun = false;
  }
  FCondition = TWCC_SUCCESS;
  return code;
}

}  // namespace Pictavo::Test
