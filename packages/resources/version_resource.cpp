#include "packages/resources/version_resource.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "packages/resources/package_makeup.h"

namespace Pictavo::Resources {

namespace {

enum class TValueKind : std::uint16_t { Binary = 0, Text = 1 };

// One version block: wLength, wValueLength, wType, the key, the value, then the children, each
// child starting on a 4-byte boundary. wLength leaves out the padding after the block.
TBytes Block(std::string_view key, TValueKind kind, const TBytes& value, std::uint16_t valueLength,
             std::initializer_list<TBytes> children) {
  TBytes block;
  PutU16(block, 0);  // wLength, set below
  PutU16(block, valueLength);
  PutU16(block, static_cast<std::uint16_t>(kind));
  PutWideZ(block, key);
  PadTo4(block);
  PutBytes(block, value);
  for (const TBytes& child : children) {
    PadTo4(block);
    PutBytes(block, child);
  }
  SetU16(block, 0, static_cast<std::uint16_t>(block.size()));
  return block;
}

TBytes TextValue(std::string_view key, std::string_view text) {
  TBytes value;
  PutWideZ(value, text);
  return Block(key, TValueKind::Text, value, static_cast<std::uint16_t>(text.size() + 1), {});
}

TBytes FixedFileInfo() {
  const auto [major, minor, release, build] = kPackageVersion;
  TBytes info;
  PutU32(info, 0xFEEF04BD);  // signature
  PutU32(info, 0x00010000);  // structure version 1.0
  for (int i = 0; i < 2; ++i) {  // file version, then product version
    PutU32(info, static_cast<std::uint32_t>(major) << 16 | minor);
    PutU32(info, static_cast<std::uint32_t>(release) << 16 | build);
  }
  PutU32(info, 0x3F);        // file flags mask
  PutU32(info, 0);           // file flags
  PutU32(info, 0x00000004);  // VOS__WINDOWS32
  PutU32(info, 0x00000002);  // VFT_DLL
  PutU32(info, 0);           // subtype
  PutU32(info, 0);           // date
  PutU32(info, 0);
  return info;
}

// A string table is named by its language and code page in hex: 0x0410 and 1252 give "041004E4".
std::string StringTableName() {
  char name[9];
  std::snprintf(name, sizeof name, "%04X%04X", kVersionLanguage, kVersionCodePage);
  return name;
}

}  // namespace

TBytes VersionResource() {
  const std::string versionText = std::to_string(kPackageVersion[0]) + "." + std::to_string(kPackageVersion[1]) +
                                  "." + std::to_string(kPackageVersion[2]) + "." +
                                  std::to_string(kPackageVersion[3]);
  // Only the two version texts are filled in; the others are there and empty.
  const TBytes strings = Block(
      StringTableName(), TValueKind::Text, {}, 0,
      {TextValue("CompanyName", ""), TextValue("FileDescription", ""), TextValue("FileVersion", versionText),
       TextValue("InternalName", ""), TextValue("LegalCopyright", ""), TextValue("LegalTrademarks", ""),
       TextValue("OriginalFilename", ""), TextValue("ProductName", ""), TextValue("ProductVersion", versionText),
       TextValue("Comments", "")});
  TBytes translation;
  PutU16(translation, kVersionLanguage);
  PutU16(translation, kVersionCodePage);
  const TBytes fixed = FixedFileInfo();
  return Block("VS_VERSION_INFO", TValueKind::Binary, fixed, static_cast<std::uint16_t>(fixed.size()),
               {Block("StringFileInfo", TValueKind::Text, {}, 0, {strings}),
                Block("VarFileInfo", TValueKind::Text, {}, 0,
                      {Block("Translation", TValueKind::Binary, translation, 4, {})})});
}

}  // namespace Pictavo::Resources
