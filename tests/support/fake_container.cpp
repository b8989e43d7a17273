// Capability containers and fixed-point values as a fake source builds them.
#include "tests/support/fake_dsm.h"
#include "protocol/capability_container.h"

namespace Pictavo::Test {

using namespace Pictavo;

namespace {

// Item widths as TWAIN lays items out in containers: the engine's for the integer types, and
// the record types a source may also list.
std::size_t ItemWidth(TW_UINT16 itemType) {
  // A width of 0 from IntegerItemWidth means that the type is not one of the integer types, and
  // the switch decides.
  if (const std::size_t width = IntegerItemWidth(itemType)) return width;
  switch (itemType) {
    case TWTY_FRAME:
      return sizeof(TDCFrame);
    case TWTY_STR32:
      return sizeof(TW_STR32);
    default:  // HANDLE and the rest: 32 bits
      return 4;
  }
}

void Put(std::vector<std::uint8_t>& bytes, TW_UINT32 value, std::size_t width) {
  // Items wider than 4 bytes get zeros after the value, so a frame or string item carries only its
  // first 4 bytes from the number given.
  for (std::size_t i = 0; i < width; ++i) bytes.push_back(i < 4 ? static_cast<std::uint8_t>(value >> (8 * i)) : 0);
}

std::vector<std::uint8_t> Header(TW_UINT16 itemType) {
  std::vector<std::uint8_t> bytes;
  Put(bytes, itemType, 2);
  return bytes;
}

FakeContainer Make(TW_UINT16 conType, std::vector<std::uint8_t> bytes) {
  FakeContainer container;
  container.ConType = conType;
  container.Bytes = std::move(bytes);
  return container;
}

}  // namespace

FakeContainer FakeContainer::OneValue(TW_UINT16 itemType, TW_UINT32 item) {
  auto bytes = Header(itemType);
  // The item takes 32 bits whatever its type, which makes the container 6 bytes long.
  Put(bytes, item, 4);
  return Make(TWON_ONEVALUE, std::move(bytes));
}

FakeContainer FakeContainer::Enumeration(TW_UINT16 itemType, const std::vector<TW_UINT32>& items,
                                         TW_UINT32 currentIndex, TW_UINT32 defaultIndex) {
  // The fixed part is 2 + 4 + 4 + 4 = 14 bytes, so three items of 2 bytes give 20 bytes. The
  // indexes are stored unchecked, which lets a test point them past the list.
  auto bytes = Header(itemType);
  Put(bytes, static_cast<TW_UINT32>(items.size()), 4);
  Put(bytes, currentIndex, 4);
  Put(bytes, defaultIndex, 4);
  for (TW_UINT32 item : items) Put(bytes, item, ItemWidth(itemType));
  return Make(TWON_ENUMERATION, std::move(bytes));
}

FakeContainer FakeContainer::Range(TW_UINT16 itemType, TW_UINT32 min, TW_UINT32 max, TW_UINT32 step,
                                   TW_UINT32 defaultValue, TW_UINT32 currentValue) {
  auto bytes = Header(itemType);
  // Each of the five fields takes 32 bits even for a narrow item type: 2 + 5 * 4 = 22 bytes.
  for (TW_UINT32 field : {min, max, step, defaultValue, currentValue}) Put(bytes, field, 4);
  return Make(TWON_RANGE, std::move(bytes));
}

FakeContainer FakeContainer::Array(TW_UINT16 itemType, const std::vector<TW_UINT32>& items) {
  auto bytes = Header(itemType);
  Put(bytes, static_cast<TW_UINT32>(items.size()), 4);
  for (TW_UINT32 item : items) Put(bytes, item, ItemWidth(itemType));
  return Make(TWON_ARRAY, std::move(bytes));
}

FakeContainer FakeContainer::Raw(TW_UINT16 conType, std::vector<std::uint8_t> bytes) {
  // The bytes are taken as they are and need not match the container type.
  return Make(conType, std::move(bytes));
}

FakeContainer FakeContainer::NilHandle(TW_UINT16 conType) {
  // The container type is still reported to the application; only the handle is null.
  FakeContainer container = Make(conType, {});
  container.Handle = HandleKind::Nil;
  return container;
}

FakeContainer FakeContainer::UnlockableHandle(TW_UINT16 conType) {
  FakeContainer container = Make(conType, {});
  container.Handle = HandleKind::Unlockable;
  return container;
}

FakeContainer FakeContainer::TruncatedTo(std::size_t size) const {
  FakeContainer container = *this;
  // Cuts a copy and never lengthens it: an enumeration cut to 6 bytes keeps its type and count but
  // loses both indexes and the items.
  if (container.Bytes.size() > size) container.Bytes.resize(size);
  return container;
}

}  // namespace Pictavo::Test
