#pragma once
// The multi-source test module's window for the tests: which of its sources each triplet named.
// The module exports MultiSourceProbe(); a test reaches it with dlopen(RTLD_NOLOAD).
#include <string>
#include <vector>

#include "dsm/source_interface.h"

namespace Pictavo::Test {

struct MultiSourceTriplet {
  Pictavo::TW_UINT32 sourceId;  // pDest's Id
  std::string sourceName;       // pDest's ProductName
  Pictavo::TW_UINT16 DAT;
  Pictavo::TW_UINT16 MSG;
  bool operator==(const MultiSourceTriplet&) const = default;
};

struct MultiSourceProbe {
  std::vector<MultiSourceTriplet> received;
};

}  // namespace Pictavo::Test
