// The engine's capability reads, answered by a fake manager whose source hands out whatever
// container the input describes: any container type, any size, any bytes, with success or
// with a failure that still hands a container out. Every container is freed after reading.
#include <array>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "platform/linux/win32_hooks.h"
#include "twain/dsm_entry.h"
#include "twain/twain.h"

using namespace Pictavo;
using Pictavo::Fuzz::Check;
using Pictavo::Fuzz::FuzzInput;

namespace {

// The input of the current run. The manager's entry point has a fixed signature with no room for a
// context, so FakeManager reaches the input through this pointer, which is set only while a run
// lasts.
FuzzInput* gInput = nullptr;

// The closing 0 is a marker: AnswerCapability replaces it with a type word read from the input.
constexpr std::array<TW_UINT16, 5> kContainerTypes{TWON_ONEVALUE, TWON_ENUMERATION, TWON_RANGE, TWON_ARRAY, 0};

// One control byte decides the shape of the answer: its remainder by 5 picks the type, bit 0x10
// withholds the container and bit 0x20 reports failure. For example, 0x20 is 32, and 32 % 5 = 2
// gives a TWON_RANGE container handed out together with TWRC_FAILURE.
TW_UINT16 AnswerCapability(TTWCapability& capability) {
  FuzzInput& in = *gInput;
  const std::uint8_t how = in.Byte();
  TW_UINT16 type = kContainerTypes[how % kContainerTypes.size()];
  if (type == 0) type = in.Word();
  capability.ConType = type;
  capability.hContainer = TW_HANDLE{};
  if ((how & 0x10) == 0) {
    // One size byte in four values asks for a word-sized length of up to 2047 bytes, the others
    // for at most 255, so short blocks that end inside a container's header come up often.
    const auto bytes = in.Bytes(in.Byte() % 4 == 0 ? in.Word() % 2048 : in.Byte());
    const HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    if (block != 0 && !bytes.empty()) {
      std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
      GlobalUnlock(block);
    }
    // From here the block is the engine's to free, even when the answer is a failure; the fake
    // keeps no record of it.
    capability.hContainer = block;
  }
  return (how & 0x20) != 0 ? TWRC_FAILURE : TWRC_SUCCESS;
}

// Opening and closing succeed without using up input, so the bytes go to the reads, the condition
// codes and the containers.
TW_UINT16 TWAIN_CALL FakeManager(PDCIdentity origin, PDCIdentity, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                 TW_MEMREF pData) {
  if (DG != DG_CONTROL || pData == nullptr) return TWRC_FAILURE;
  switch (DAT) {
    case DAT_PARENT:
      if (MSG == MSG_OPENDSM) origin->Id = 1;
      return TWRC_SUCCESS;
    case DAT_IDENTITY: {
      auto& identity = *static_cast<PDCIdentity>(pData);
      if (MSG == MSG_GETNEXT) return TWRC_ENDOFLIST;  // one source
      if (MSG != MSG_CLOSEDS) std::strcpy(identity.ProductName, "Fuzz Source");
      if (MSG == MSG_OPENDS) identity.Id = 2;
      return TWRC_SUCCESS;
    }
    case DAT_STATUS:
      static_cast<TDCStatus*>(pData)->ConditionCode = gInput->Byte() % 32;
      return TWRC_SUCCESS;
    case DAT_CAPABILITY:
      if (MSG == MSG_GET) return AnswerCapability(*static_cast<TTWCapability*>(pData));
      return TWRC_FAILURE;
    default:
      return TWRC_FAILURE;
  }
}

void ReadOne(TTwain& engine, FuzzInput& in) {
  std::int32_t value = 0;
  // The values are dropped because any answer is acceptable; what counts is the state each read
  // leaves behind. The last two cases also take the capability's number from the input.
  switch (in.Byte() % 13) {
    case 0: static_cast<void>(engine.DeviceOnLine()); break;
    case 1: static_cast<void>(engine.Indicators()); break;
    case 2: static_cast<void>(engine.PixelType()); break;
    case 3: static_cast<void>(engine.units()); break;
    case 4: static_cast<void>(engine.orientation()); break;
    case 5: static_cast<void>(engine.PixelFlavor()); break;
    case 6: static_cast<void>(engine.LightPath()); break;
    case 7: static_cast<void>(engine.BitDepth()); break;
    case 8: static_cast<void>(engine.BDReduction()); break;
    case 9: static_cast<void>(engine.XRes()); break;
    case 10: static_cast<void>(engine.YRes()); break;
    case 11: static_cast<void>(engine.GetCapaInteger(in.Word(), value)); break;
    default: static_cast<void>(engine.GetCapaBoolean(in.Word())); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  gInput = &in;
  DSM_Entry = &FakeManager;
  auto* engine = new TTwain(4711, 1, 1, TWLG_USA, TWCY_USA, "1.1", 1, 6, 3, "Vardel", "TSolvaneComponents",
                            "TPictavo");
  // Counted after the engine is built, so that blocks it may hold itself are not mistaken for
  // leaked containers.
  const std::size_t blocks = Win32::LiveGlobalBlocks();
  // The cap of 64 bounds the time of one run on long inputs.
  for (int reads = 0; reads < 64 && !in.Empty(); ++reads) {
    ReadOne(*engine, in);
    Check(Win32::LiveGlobalBlocks() == blocks, "a container was not freed");
    Check(!engine->DSOpen && !engine->DSMOpen, "a capability read left the source or the manager open");
  }
  // The engine goes before the hooks are cleared, since FakeManager dereferences gInput without a
  // null check.
  engine->Free();
  DSM_Entry = nullptr;
  gInput = nullptr;
  return 0;
}
