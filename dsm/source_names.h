#pragma once
// What a source's ProductName must be for the manager to offer it: 1 to 33 characters and no
// control characters (C0, DEL or C1: dsm/control_characters.h), because names are listed on a
// terminal and stored one per line.
#include <string_view>

namespace Pictavo::Dsm {

bool IsUsableSourceName(std::string_view name);

}  // namespace Pictavo::Dsm
