#pragma once
// MSG_USERSELECT on a terminal: a numbered list of the sources to choose from.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace Pictavo::Dsm {

// Lists `names` numbered from 1 on `output`, marking `current`, and reads lines from `input`:
// a number picks that source, an empty line keeps `current`, "q" cancels. Returns the index
// chosen, or nothing when the user cancelled, the input ended or failed, or after a few
// answers that were none of these.
std::optional<std::size_t> AskUserToChoose(std::span<const std::string_view> names, std::size_t current, int input,
                                           int output);

}  // namespace Pictavo::Dsm
