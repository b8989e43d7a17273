/*
 * Builds one package's resource list in memory. Flags, unit names and description come from the
 * makeup passed in; the glyph, icon and version bytes take nothing from it.
 */
#include "packages/resources/package_resources_data.h"

#include "packages/resources/glyph.h"
#include "packages/resources/version_resource.h"

namespace Pictavo::Resources {

namespace {

// The count goes first, then each name with a closing zero and no padding: {"vcl"} takes 4 + 4 = 8
// bytes, an empty list just the zero count.
void PutNames(TBytes& out, std::initializer_list<std::string_view> names) {
  PutU32(out, static_cast<std::uint32_t>(names.size()));
  for (const std::string_view name : names) {
    out.insert(out.end(), name.begin(), name.end());
    PutU8(out, 0);
  }
}

// Shared by the image's name, "#1", and the id stored in MAINICON, which must agree for the group
// to find its image.
constexpr std::uint16_t kMainIconImage = 1;

}  // namespace

TBytes DescriptionResource(const TPackageMakeup& package) {
  TBytes text;
  PutWideZ(text, package.Description);
  return text;
}

TBytes PackageInfoResource(const TPackageMakeup& package) {
  TBytes info;
  PutU32(info, package.Flags);
  // Nothing marks the two lists apart but their order.
  PutNames(info, package.Requires);
  PutNames(info, package.Contains);
  return info;
}

std::vector<TResourceBytes> PackageResources(const TPackageMakeup& package) {
  using Ide::TResourceType;
  return {
      {TResourceType::Bitmap, "TPICTAVO", GlyphDib()},
      {TResourceType::RCData, "DESCRIPTION", DescriptionResource(package)},
      {TResourceType::RCData, "PACKAGEINFO", PackageInfoResource(package)},
      {TResourceType::Icon, "#" + std::to_string(kMainIconImage), IconImage()},
      {TResourceType::GroupIcon, "MAINICON", IconGroup(kMainIconImage)},
      {TResourceType::Version, "#1", VersionResource()},
  };
}

}  // namespace Pictavo::Resources
