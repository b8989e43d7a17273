#pragma once
// What each package is made of, as its DESCRIPTION and PACKAGEINFO resources tell the IDE.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/ide/package_info.h"

namespace Pictavo::Resources {

struct TPackageMakeup {
  std::string_view Name;
  std::string_view Description;
  std::uint32_t Flags;
  std::initializer_list<std::string_view> Requires;
  std::initializer_list<std::string_view> Contains;
};

// "vcl" is the framework's package: in this system the framework layer of pictavo-platform.
inline const std::array<TPackageMakeup, 2> kPackages = {{
    {"PPictavo", "Vardel's TPictavo component (run-time)", Ide::pfRunOnly, {"vcl"}, {"PPictavo", "Pictavo"}},
    {"PDPictavo", "Vardel's TPictavo component (design-time)", Ide::pfDesignOnly, {"vcl"},
     {"Pictavo", "DPictavo", "PDPictavo"}},
}};

// The version both packages carry: file and product version 1.0.0.0, Italian, code page 1252.
constexpr std::array<std::uint16_t, 4> kPackageVersion = {1, 0, 0, 0};
constexpr std::uint16_t kVersionLanguage = 0x0410;
constexpr std::uint16_t kVersionCodePage = 1252;

}  // namespace Pictavo::Resources
