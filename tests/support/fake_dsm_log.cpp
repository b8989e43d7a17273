// The fake manager's log: decoding each triplet's payload and writing it compactly.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tests/support/fake_dsm.h"
#include "protocol/capability_container.h"
#include "protocol/global_memory.h"
#include "protocol/record_string.h"

namespace Pictavo::Test {

using namespace Pictavo;

namespace {

// Takes the name out of the fixed-size TWAIN string field as an owned string, so the log entry
// does not depend on the caller's record.
std::string Name(const TW_STR32& field) { return std::string(Pictavo::RecordString(field)); }

// %g keeps six significant digits and drops trailing zeros, so 11.0 gives "11" and 8.5 gives
// "8.5", where std::to_string would give "8.500000". The longest such text fits the 32 characters.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Reads the item of a one-value container the engine is sending.
void DecodeSetContainer(LoggedTriplet& triplet, TW_HANDLE container) {
  // Global memory is tried first; only a handle that cannot be locked there is looked up in the
  // fake manager's own heap.
  const Pictavo::TGlobalLock lock(container);
  std::span<const std::uint8_t> bytes = lock.Bytes();
  if (!lock) {
    // A TWAIN 2 application's container, from the manager's heap.
    const auto* heap = static_cast<const std::uint8_t*>(FakeDsm::HeapBlock(container));
    // A handle known to neither place leaves ItemType and Value untouched, and Text() then prints
    // the container type instead of a value.
    if (heap == nullptr) return;
    // A heap block comes as a bare pointer without a length, so the span's size is worked out from
    // what the container itself declares for this ConType.
    bytes = std::span(heap, Pictavo::DeclaredContainerSize(triplet.ConType, heap));
  }
  const Pictavo::TCapabilityReading reading = Pictavo::ReadCapabilityContainer(triplet.ConType, bytes);
  triplet.ItemType = reading.ItemType;
  // Only a one-value container has a single item to log. For arrays, ranges and enumerations Value
  // stays unset, though ItemType is still recorded.
  if (triplet.ConType == TWON_ONEVALUE) triplet.Value = reading.Current;
}

}  // namespace

// Copies what the log needs out of the caller's records, since they may change or go after the
// call. DAT alone decides what pData points to, so a new case must cast to the record TWAIN pairs
// with that DAT. Result is not filled in here.
LoggedTriplet FakeDsm::DecodeTriplet(PDCIdentity pOrigin, PDCIdentity pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                     TW_UINT16 MSG, TW_MEMREF pData) {
  LoggedTriplet t;
  t.DG = DG;
  t.DAT = DAT;
  t.MSG = MSG;
  t.Origin = pOrigin;
  t.OriginId = pOrigin ? pOrigin->Id : 0;
  // A triplet without a destination is addressed to the manager itself: ToSource keeps its default
  // and the destination fields stay as they were built.
  if (pDest != nullptr) {
    t.ToSource = true;
    t.DestName = Name(pDest->ProductName);
    t.DestId = pDest->Id;
  }
  // Triplets without data are still logged with their codes and identities. Returning here is also
  // what lets the cases below dereference pData without a check.
  if (pData == nullptr) return t;
  switch (DAT) {
    case DAT_PARENT:
      // For DAT_PARENT pData points to the window handle, so the handle is read through it.
      t.ParentWindow = *static_cast<const THandle*>(pData);
      break;
    case DAT_IDENTITY: {
      const auto* identity = static_cast<const TDCIdentity*>(pData);
      t.Identity = Name(identity->ProductName);
      t.IdentityId = identity->Id;
      break;
    }
    case DAT_USERINTERFACE: {
      const auto* ui = static_cast<const TDCUserInterface*>(pData);
      t.ShowUI = ui->ShowUI;
      t.ModalUI = ui->ModalUI;
      t.hParent = HandleValue(ui->hParent);
      break;
    }
    case DAT_CAPABILITY: {
      const auto* capability = static_cast<const TTWCapability*>(pData);
      t.Cap = capability->Cap;
      t.ConType = capability->ConType;
      // On a set the application supplies the container. On a get the handle is the source's to
      // fill in, so it is not followed here.
      if (MSG == MSG_SET) DecodeSetContainer(t, capability->hContainer);
      break;
    }
    case DAT_IMAGELAYOUT:
      t.Frame = static_cast<const TDCImageLayout*>(pData)->Frame;
      break;
    case DAT_EVENT: {
      const auto* event = static_cast<const TDCEvent*>(pData);
      // The parameter MSG hides the Windows structure of the same name inside this function, hence
      // the leading ::. A null pEvent leaves Message as it was.
      if (event->pEvent != nullptr) t.Message = static_cast<const ::MSG*>(event->pEvent)->message;
      break;
    }
    case DAT_IMAGEMEMXFER: {
      const auto* strip = static_cast<const TDCImageMemXfer*>(pData);
      t.MemoryFlags = strip->Memory.Flags;
      t.MemoryLength = strip->Memory.Length;
      break;
    }
    case DAT_SETUPFILEXFER: {
      const auto* setup = static_cast<const TDCSetupFileXfer*>(pData);
      t.FileName = std::string(Pictavo::RecordString(setup->FileName));
      t.FileFormat = setup->Format;
      break;
    }
    default:
      break;
  }
  return t;
}

// Builds one line: the triplet's name, S for a source or - for the manager, then details chosen by
// DAT. Setting CAP_XFERCOUNT to 1 as INT16 at a source reads "CONTROL/CAPABILITY/SET S
// CAP_XFERCOUNT=1 (INT16)". Tests can compare these lines, so a change of spacing or order here
// changes what they see.
std::string LoggedTriplet::Text() const {
  std::string text = TripletName(DG, DAT, MSG) + (ToSource ? " S" : " -");
  switch (DAT) {
    case DAT_PARENT:
      text += " parent=" + std::to_string(ParentWindow);
      break;
    case DAT_IDENTITY:
      // Other identity messages, such as MSG_GETFIRST, are logged without a product name.
      if (MSG == MSG_OPENDS || MSG == MSG_CLOSEDS || MSG == MSG_USERSELECT) text += " \"" + Identity + "\"";
      break;
    case DAT_USERINTERFACE:
      text += " ShowUI=" + std::to_string(ShowUI) + " ModalUI=" + std::to_string(ModalUI) +
              " hParent=" + std::to_string(hParent);
      break;
    case DAT_CAPABILITY:
      text += " " + CapabilityName(Cap);
      if (MSG == MSG_SET) {
        if (Value) {
          // The value is written as a 32-bit integer, so a fraction does not show in the text; the
          // item type after it tells how it was sent.
          text += "=" + std::to_string(static_cast<std::int32_t>(*Value)) + " (" + ItemTypeName(ItemType) + ")";
        } else {
          // Reached when DecodeSetContainer left no value, for instance for an enumeration; the
          // container type is printed as its number.
          text += " <container " + std::to_string(ConType) + ">";
        }
      }
      break;
    case DAT_IMAGELAYOUT:
      // The frame is printed only when it is being set. Each edge is a whole part plus a fraction
      // in 65536ths, so Whole 8 with Frac 32768 prints as 8.5.
      if (MSG == MSG_SET) {
        text += " frame=" + Number(Fix32ToDouble(Frame.Left)) + "," + Number(Fix32ToDouble(Frame.Top)) + "," +
                Number(Fix32ToDouble(Frame.Right)) + "," + Number(Fix32ToDouble(Frame.Bottom));
      }
      break;
    case DAT_EVENT:
      text += " message=" + std::to_string(Message);
      break;
    case DAT_IMAGEMEMXFER:
      text += " flags=" + std::to_string(MemoryFlags) + " length=" + std::to_string(MemoryLength);
      break;
    case DAT_SETUPFILEXFER:
      if (MSG == MSG_SET) text += " \"" + FileName + "\" format=" + std::to_string(FileFormat);
      break;
    default:
      break;
  }
  return text;
}

std::vector<std::string> FakeDsm::Texts() const {
  std::vector<std::string> texts;
  for (const LoggedTriplet& t : FLog) texts.push_back(t.Text());
  return texts;
}

std::vector<std::string> FakeDsm::SourceTexts() const {
  std::vector<std::string> texts;
  for (const LoggedTriplet& t : FLog) {
    // Status queries are left out, so the list does not depend on how often the engine asks for a
    // condition code. Triplets to the manager are dropped as well.
    if (t.ToSource && t.DAT != DAT_STATUS) texts.push_back(t.Text());
  }
  return texts;
}

std::string FakeDsm::Dump() const {
  std::ostringstream out;
  // Text() does not include the return code, so it is added here as a number after the arrow.
  for (const LoggedTriplet& t : FLog) out << t.Text() << "  -> " << t.Result << "\n";
  return out.str();
}

// All three codes must match. The destination is not compared, so calls to the manager and to a
// source count alike.
int FakeDsm::Count(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG) const {
  return static_cast<int>(std::count_if(FLog.begin(), FLog.end(), [&](const LoggedTriplet& t) {
    return t.DG == DG && t.DAT == DAT && t.MSG == MSG;
  }));
}

}  // namespace Pictavo::Test
