#pragma once
// The bytes of every resource a package carries, in one list shared by the two outputs of the
// generator (the files the Windows resource compiler reads, the table the Linux build embeds).
#include <string>
#include <vector>

#include "packages/resources/byte_writer.h"
#include "packages/resources/package_makeup.h"
#include "platform/ide/package_resources.h"

namespace Pictavo::Resources {

struct TResourceBytes {
  Ide::TResourceType Type;
  std::string Name;
  TBytes Data;
};

// DESCRIPTION: the text as UTF-16 with its terminating zero.
TBytes DescriptionResource(const TPackageMakeup& package);
// PACKAGEINFO, in the layout of platform/ide/package_info.h.
TBytes PackageInfoResource(const TPackageMakeup& package);

// Every resource of `package`, as the module carries it (icons split into RT_ICON images and
// their RT_GROUP_ICON directory, the glyph without its file header).
std::vector<TResourceBytes> PackageResources(const TPackageMakeup& package);

}  // namespace Pictavo::Resources
