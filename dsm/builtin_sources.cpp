/*
 * Supplies source discovery with its compiled-in entry points.
 */
#include "dsm/builtin_sources.h"

#include <array>

#include "dsm/virtual_scanner/virtual_scanner.h"

namespace Pictavo::Dsm {

std::span<const TDSEntryProc> BuiltinSources() {
  // Static because the returned span only points into it.
  static constexpr std::array<TDSEntryProc, 1> kSources{&VirtualScannerEntry};
  return kSources;
}

}  // namespace Pictavo::Dsm
