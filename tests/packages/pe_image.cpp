#include "tests/packages/pe_image.h"

#include <algorithm>
#include <cctype>

namespace Pictavo::Test {

namespace {

// Bounds-checked little-endian reads: a read past the end throws, and Read() turns that into
// "not a PE image".
struct TOutOfBounds {};

// A view, not an owner: the buffer behind the span must outlive this object and the spans it hands
// out.
class TBytes {
 public:
  explicit TBytes(std::span<const std::uint8_t> data) : FData(data) {}
  std::uint16_t U16(std::size_t at) const {
    Need(at, 2);
    return static_cast<std::uint16_t>(FData[at] | (FData[at + 1] << 8));
  }
  std::uint32_t U32(std::size_t at) const { return U16(at) | (static_cast<std::uint32_t>(U16(at + 2)) << 16); }
  std::span<const std::uint8_t> Span(std::size_t at, std::size_t size) const {
    Need(at, size);
    return FData.subspan(at, size);
  }
  std::string CString(std::size_t at) const {
    std::string text;
    // Need() runs before each character is read, so a string without a terminating zero throws at
    // the end of the file.
    for (Need(at, 1); FData[at] != 0; Need(++at, 1)) text += static_cast<char>(FData[at]);
    return text;
  }

 private:
  void Need(std::size_t at, std::size_t size) const {
    // The first test keeps FData.size() - at from wrapping below zero. Comparing at + size with
    // the file size could overflow instead.
    if (at > FData.size() || size > FData.size() - at) throw TOutOfBounds{};
  }
  std::span<const std::uint8_t> FData;
};

struct TSection {
  std::uint32_t VirtualAddress, VirtualSize, RawOffset, RawSize;
};

// Holds a reference to the TBytes it was given, which must therefore outlive it.
class TLayout {
 public:
  TLayout(const TBytes& bytes, std::vector<TSection> sections) : FBytes(bytes), FSections(std::move(sections)) {}
  // The file offset of an address in the loaded image.
  std::size_t Offset(std::uint32_t rva) const {
    for (const TSection& s : FSections) {
      // The larger of the two sizes counts as the section's extent. With VirtualAddress 0x1000 and
      // RawOffset 0x400, address 0x1010 gives offset 0x410. The offset is not compared with the
      // file size here; TBytes does that when it is used.
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < std::max(s.VirtualSize, s.RawSize)) {
        return static_cast<std::size_t>(s.RawOffset) + (rva - s.VirtualAddress);
      }
    }
    throw TOutOfBounds{};
  }
  const TBytes& Bytes() const { return FBytes; }

 private:
  const TBytes& FBytes;
  std::vector<TSection> FSections;
};

// The same high bit has two uses: in an entry's name field it marks a string name, in its target a
// subdirectory.
constexpr std::uint32_t kSubdirectory = 0x80000000;
constexpr int kMaxEntriesPerDirectory = 4096;  // far more than any DLL has; a guard against loops

// A numeric id is the low 16 bits of the field. Otherwise the remaining bits are an offset from
// the start of the resource section data to a 16-bit length and that many UTF-16 units, of which
// the low byte is kept.
TPeResourceId EntryId(const TBytes& bytes, std::size_t resourceBase, std::uint32_t nameField) {
  if ((nameField & kSubdirectory) == 0) return static_cast<std::uint16_t>(nameField);
  const std::size_t at = resourceBase + (nameField & ~kSubdirectory);
  const std::uint16_t length = bytes.U16(at);
  std::string name;
  for (std::uint16_t i = 0; i < length; ++i) name += static_cast<char>(bytes.U16(at + 2 + 2u * i) & 0xFF);
  return name;
}

// The three levels of the resource tree: type, name, language.
void ReadResourceLevel(const TLayout& layout, std::size_t base, std::size_t directory, int level,
                       TPeResource& path, std::vector<TPeResource>& out) {
  const TBytes& bytes = layout.Bytes();
  // Entries with string names and entries with numbers are counted separately but lie in one run
  // after the 16-byte directory header.
  const int entries = bytes.U16(directory + 12) + bytes.U16(directory + 14);
  if (entries > kMaxEntriesPerDirectory) throw TOutOfBounds{};
  for (int i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 16 + 8u * static_cast<unsigned>(i);
    const std::uint32_t nameField = bytes.U32(entry), target = bytes.U32(entry + 4);
    const bool subdirectory = (target & kSubdirectory) != 0;
    // This check also bounds the recursion: a directory pointing back to itself is refused at
    // level 2 at the latest.
    if (subdirectory != (level < 2)) throw TOutOfBounds{};  // the tree has exactly three levels
    if (level == 0) path.Type = EntryId(bytes, base, nameField);
    if (level == 1) path.Name = EntryId(bytes, base, nameField);
    if (subdirectory) {
      ReadResourceLevel(layout, base, base + (target & ~kSubdirectory), level + 1, path, out);
      continue;
    }
    const std::size_t dataEntry = base + target;
    // path is shared by the whole walk and each level overwrites its own part, so the leaf takes a
    // copy before adding language and data.
    TPeResource resource = path;
    resource.Language = static_cast<std::uint16_t>(nameField);
    // Tree offsets count from base, but the data entry stores an image address, so this one goes
    // through Offset().
    const auto data = bytes.Span(layout.Offset(bytes.U32(dataEntry)), bytes.U32(dataEntry + 4));
    resource.Data.assign(data.begin(), data.end());
    out.push_back(std::move(resource));
  }
}

std::vector<std::string> ReadImports(const TLayout& layout, std::uint32_t rva) {
  std::vector<std::string> names;
  if (rva == 0) return names;
  // Import descriptors are 20 bytes each, and one with a zero name address ends the list.
  for (std::size_t at = layout.Offset(rva);; at += 20) {
    const std::uint32_t nameRva = layout.Bytes().U32(at + 12);
    if (nameRva == 0) break;
    if (names.size() > kMaxEntriesPerDirectory) throw TOutOfBounds{};
    names.push_back(layout.Bytes().CString(layout.Offset(nameRva)));
  }
  return names;
}

std::vector<std::string> ReadExports(const TLayout& layout, std::uint32_t rva) {
  std::vector<std::string> names;
  if (rva == 0) return names;
  const TBytes& bytes = layout.Bytes();
  const std::size_t directory = layout.Offset(rva);
  // This is the count of names, so functions exported by ordinal alone do not appear in the
  // result.
  const std::uint32_t count = bytes.U32(directory + 24);
  const std::uint32_t nameTable = bytes.U32(directory + 32);
  // Each name takes four bytes of the table at least: a larger count is damage, not exports.
  if (count > 0x100000) throw TOutOfBounds{};
  for (std::uint32_t i = 0; i < count; ++i) {
    // Two translations are needed: the name table is found by address, and each of its entries is
    // again the address of a string.
    names.push_back(bytes.CString(layout.Offset(bytes.U32(layout.Offset(nameTable) + 4 * i))));
  }
  return names;
}

// A number never matches a string, so the string "#1" is not the id 1. Strings compare without
// regard to case.
bool SameId(const TPeResourceId& a, const TPeResourceId& b) {
  if (a.index() != b.index()) return false;
  if (const auto* number = std::get_if<std::uint16_t>(&a)) return *number == std::get<std::uint16_t>(b);
  return std::ranges::equal(std::get<std::string>(a), std::get<std::string>(b),
                            [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) ==
                                                        std::toupper(static_cast<unsigned char>(y)); });
}

}  // namespace

std::optional<TPeImage> TPeImage::Read(std::vector<std::uint8_t> file, std::string& why) {
  const TBytes bytes(file);
  try {
    if (bytes.U16(0) != 0x5A4D) {
      why = "no MZ header";
      return std::nullopt;
    }
    const std::size_t pe = bytes.U32(0x3C);
    if (bytes.U32(pe) != 0x00004550) {
      why = "no PE signature";
      return std::nullopt;
    }
    const std::size_t coff = pe + 4, optional = coff + 20;
    const int sectionCount = bytes.U16(coff + 2);
    const std::size_t optionalSize = bytes.U16(coff + 16);
    // PE32 (32-bit) or PE32+ (64-bit): the optional header's fields up to the data directories
    // are 16 bytes longer in the latter.
    const std::uint16_t magic = bytes.U16(optional);
    if (magic != 0x10B && magic != 0x20B) {
      why = "neither a 32-bit nor a 64-bit image";
      return std::nullopt;
    }
    const std::size_t wider = magic == 0x20B ? 16 : 0;
    const std::uint32_t directories = bytes.U32(optional + 92 + wider);
    auto directoryRva = [&](std::uint32_t index) {
      return index < directories ? bytes.U32(optional + 96 + wider + 8 * index) : 0;
    };
    std::vector<TSection> sections;
    for (int i = 0; i < sectionCount; ++i) {
      const std::size_t s = optional + optionalSize + 40u * static_cast<unsigned>(i);
      sections.push_back({bytes.U32(s + 12), bytes.U32(s + 8), bytes.U32(s + 20), bytes.U32(s + 16)});
    }
    const TLayout layout(bytes, std::move(sections));
    TPeImage image;
    image.FIs64Bit = magic == 0x20B;
    image.FExports = ReadExports(layout, directoryRva(0));
    image.FImports = ReadImports(layout, directoryRva(1));
    if (const std::uint32_t resources = directoryRva(2)) {
      const std::size_t base = layout.Offset(resources);
      TPeResource path;
      ReadResourceLevel(layout, base, base, 0, path, image.FResources);
    }
    return image;
  } catch (const TOutOfBounds&) {
    why = "an offset points outside the file";
    return std::nullopt;
  }
}

// Returns the first match in tree order, whatever its language. The pointer leads into this
// image's own list and must not outlive it.
const TPeResource* TPeImage::Find(const TPeResourceId& type, const TPeResourceId& name) const {
  for (const TPeResource& resource : FResources) {
    if (SameId(resource.Type, type) && SameId(resource.Name, name)) return &resource;
  }
  return nullptr;
}

}  // namespace Pictavo::Test
