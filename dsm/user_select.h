#pragma once
// MSG_USERSELECT on a terminal: a numbered list of the sources to choose from.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace Pictavo::Dsm {

// Set (to anything) in tests and CI, so that nothing ever waits for someone at a terminal.
constexpr const char kNoTerminalVariable[] = "PICTAVO_DSM_NO_TTY";

// The user can be asked: standard input and standard error are terminals, and
// PICTAVO_DSM_NO_TTY is not set.
bool CanAskUser();

// Lists `names` numbered from 1 on `output`, marking `current`, and reads lines from `input`:
// a number picks that source, an empty line keeps `current`, "q" cancels. Returns the index
// chosen, or nothing when the user cancelled, the input ended or failed, or after a few
// answers that were none of these.
std::optional<std::size_t> AskUserToChoose(std::span<const std::string_view> names, std::size_t current, int input,
                                           int output);

}  // namespace Pictavo::Dsm
