/*
 * Parses a version resource as a tree of nested blocks. ParseVersionInfo checks the root and its
 * fixed part, then walks the children with ForEachChild, which has ReadBlock check each child
 * against the end of its parent before a callback goes a level deeper. Those checks keep the plain
 * U16 and U32 reads inside the data. A malformed block met on the way makes the whole parse give
 * nullopt, so callers never see a half-filled result.
 */
#include "platform/ide/version_info.h"

#include <string_view>

namespace Pictavo::Ide {

namespace {

constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedFileInfoSize = 52;

// Little-endian, with no bounds check: the caller must know that at + 1 lies inside `d`.
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return U16(d, at) | (static_cast<std::uint32_t>(U16(d, at + 2)) << 16);
}
// Rounds up to a multiple of four: 38 gives 40, and 40 stays 40. Offsets count from the start of
// the resource, not of the block.
constexpr std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// UTF-16 code units from `at` to UTF-8, stopping after a zero; nullopt when `needTerminator`
// and no zero comes before `end`. Surrogates become '?'.
std::optional<std::string> ReadText(std::span<const std::uint8_t> d, std::size_t& at, std::size_t end,
                                    bool needTerminator) {
  std::string text;
  // Takes whole units only, so a lone last byte is ignored. After a zero, `at` stands just past
  // it, where ReadBlock goes on to look for the value.
  while (at + 2 <= end) {
    const std::uint16_t c = U16(d, at);
    at += 2;
    if (c == 0) return text;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes: 0x00E9 gives 0xC3 0xA9.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c < 0xE000) {
      text += '?';
    } else {
      // Three bytes: 0x20AC gives 0xE2 0x82 0xAC.
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  if (needTerminator) return std::nullopt;
  return text;
}

// One block: wLength, wValueLength, wType, the key, the value, then the children.
struct TBlock {
  std::string Key;
  std::size_t ValueStart = 0;
  std::size_t ValueLength = 0;  // as recorded: characters for text, bytes for binary
  bool Text = false;
  std::size_t ChildrenStart = 0;
  std::size_t End = 0;
};

std::optional<TBlock> ReadBlock(std::span<const std::uint8_t> d, std::size_t at, std::size_t parentEnd) {
  if (at + 6 > parentEnd) return std::nullopt;
  const std::size_t length = U16(d, at);
  // The length includes the six header bytes, so a smaller one is malformed. Refusing it also
  // keeps ForEachChild moving: a length of zero would bring it back to the same block forever.
  if (length < 6 || at + length > parentEnd) return std::nullopt;
  TBlock block;
  block.End = at + length;
  block.ValueLength = U16(d, at + 2);
  block.Text = U16(d, at + 4) == 1;
  std::size_t cursor = at + 6;
  auto key = ReadText(d, cursor, block.End, true);
  if (!key) return std::nullopt;
  block.Key = std::move(*key);
  // For a root at 0, the header takes 6 bytes and "VS_VERSION_INFO" with its zero 32, so the
  // cursor is at 38 and the value starts at 40. Its 52 bytes put the children at 92.
  block.ValueStart = Align4(cursor);
  const std::size_t valueBytes = block.Text ? block.ValueLength * 2 : block.ValueLength;
  // The start is compared first because the unsigned subtraction would wrap if alignment had moved
  // it past the end.
  if (block.ValueStart > block.End || valueBytes > block.End - block.ValueStart) return std::nullopt;
  block.ChildrenStart = Align4(block.ValueStart + valueBytes);
  return block;
}

// Calls `visit` for every child of `parent`; false when a child is malformed.
template <class Visit>
bool ForEachChild(std::span<const std::uint8_t> d, const TBlock& parent, Visit visit) {
  // Fewer than six bytes cannot hold a header and count as padding, not as an error. Alignment may
  // also put the start past the parent's end, which simply means no children.
  for (std::size_t at = parent.ChildrenStart; at + 6 <= parent.End;) {
    const auto child = ReadBlock(d, at, parent.End);
    if (!child || !visit(*child)) return false;
    at = Align4(child->End);
  }
  return true;
}

bool ReadStringTable(std::span<const std::uint8_t> d, const TBlock& table, TVersionInfo& info) {
  TVersionStringTable strings;
  strings.Name = table.Key;
  const bool ok = ForEachChild(d, table, [&](const TBlock& entry) {
    // The value runs to the end of its block; writers disagree on whether its recorded length
    // counts characters or bytes, so the length is not trusted for text.
    std::size_t cursor = entry.ValueStart;
    auto value = ReadText(d, cursor, entry.End, false);
    strings.Values.emplace_back(entry.Key, value.value_or(""));
    return true;
  });
  // Added even when an entry was malformed; the false result makes ParseVersionInfo drop the whole
  // `info`.
  info.StringTables.push_back(std::move(strings));
  return ok;
}

bool ReadVarFileInfo(std::span<const std::uint8_t> d, const TBlock& var, TVersionInfo& info) {
  return ForEachChild(d, var, [&](const TBlock& entry) {
    if (entry.Key != "Translation") return true;
    // Each pair takes four bytes, so a value of 8 bytes gives two translations and an incomplete
    // last pair is ignored.
    for (std::size_t at = entry.ValueStart; at + 4 <= entry.ValueStart + entry.ValueLength; at += 4) {
      info.Translations.emplace_back(U16(d, at), U16(d, at + 2));
    }
    return true;
  });
}

}  // namespace

std::optional<std::string> ReadUtf16Text(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  return ReadText(bytes, at, bytes.size(), true);
}

std::optional<std::string> TVersionStringTable::Value(std::string_view key) const {
  // Keys compare exactly, case included, and the first of several equal keys wins.
  for (const auto& [k, v] : Values) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::optional<TVersionInfo> ParseVersionInfo(std::span<const std::uint8_t> data) {
  const auto root = ReadBlock(data, 0, data.size());
  // ReadBlock has shown that the recorded value fits, so requiring 52 bytes here covers the
  // fixed-offset reads below, which end at f + 40.
  if (!root || root->Key != "VS_VERSION_INFO" || root->ValueLength != kFixedFileInfoSize) return std::nullopt;
  const std::size_t f = root->ValueStart;
  if (U32(data, f) != kFixedFileInfoSignature) return std::nullopt;
  TVersionInfo info;
  // Two 32-bit words hold four numbers, upper half first: 0x00010002 and 0x00030004 give {1, 2, 3,
  // 4}.
  auto version = [&](std::size_t at) {
    const std::uint32_t ms = U32(data, at), ls = U32(data, at + 4);
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms),
                                        static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls)};
  };
  info.FileVersion = version(f + 8);
  info.ProductVersion = version(f + 16);
  info.FileFlags = U32(data, f + 28);
  info.FileOS = U32(data, f + 32);
  info.FileType = U32(data, f + 36);
  const bool ok = ForEachChild(data, *root, [&](const TBlock& child) {
    if (child.Key == "StringFileInfo") {
      // Strings lie two levels down: the children here are tables, and each table's children are
      // its entries.
      return ForEachChild(data, child, [&](const TBlock& table) { return ReadStringTable(data, table, info); });
    }
    if (child.Key == "VarFileInfo") return ReadVarFileInfo(data, child, info);
    return true;  // an unknown block is skipped, as Windows does
  });
  if (!ok) return std::nullopt;
  return info;
}

std::string VersionText(const std::array<std::uint16_t, 4>& version) {
  return std::to_string(version[0]) + '.' + std::to_string(version[1]) + '.' + std::to_string(version[2]) + '.' +
         std::to_string(version[3]);
}

}  // namespace Pictavo::Ide
