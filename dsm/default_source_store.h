#pragma once
// The default source the user chose, remembered across programs in the user's configuration
// directory: $XDG_CONFIG_HOME/pictavo/twain_32.conf, else ~/.config/pictavo/twain_32.conf, as
// one line "default=<ProductName>".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Pictavo::Dsm {

// Empty when neither an absolute XDG_CONFIG_HOME nor HOME is set.
std::filesystem::path DefaultSourceFile();

// The remembered name, if the file holds a usable one. The file is read only up to a small
// bound; lines that are not a "default=" line with a printable name of 1 to 33 characters are
// ignored, and the last usable line counts.
std::optional<std::string> ReadRememberedDefault();

// Replaces the file with one naming `name`, atomically. A failure is noted on standard error:
// the choice still holds for this call, it is just not remembered.
void RememberDefault(std::string_view name);

// The parsing part of ReadRememberedDefault, for the file's text.
std::optional<std::string> ParseRememberedDefault(std::string_view text);

}  // namespace Pictavo::Dsm
