#pragma once
// The version resource (VS_VERSIONINFO) of the packages, as the Linux build embeds it. The
// Windows build compiles the same content from package_version.rc.
#include "packages/resources/byte_writer.h"

namespace Pictavo::Resources {

TBytes VersionResource();

}  // namespace Pictavo::Resources
