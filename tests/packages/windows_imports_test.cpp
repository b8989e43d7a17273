// Every binary of the Windows cross-build stands alone: its import table names only DLLs that
// Windows itself ships and our own modules, never the GCC runtime (libgcc_s_*, libstdc++-*,
// libwinpthread-*), which a clean Windows machine does not have.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "tests/packages/package_expectations.h"
#include "tests/packages/pe_image.h"

namespace Pictavo::Test {
namespace {

// Windows' own DLLs that our binaries may use, and our own modules.
constexpr std::array<std::string_view, 12> kAllowedImports = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll", "comdlg32.dll",
    "shell32.dll", "ole32.dll", "oleaut32.dll",
    "libpictavo-platform.dll", "ppictavo.dll", "pdpictavo.dll"};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower;
}

bool Allowed(const std::string& import) {
  return std::find(kAllowedImports.begin(), kAllowedImports.end(), Lower(import)) != kAllowedImports.end();
}

class WindowsBinaryImportsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowsBinaryImportsTest, ImportsOnlyWindowsOwnDllsAndOurs) {
  const std::string path = std::string(PICTAVO_WINDOWS_BIN_DIR) + "/" + GetParam();
  auto file = ReadFileBytes(path);
  ASSERT_TRUE(file.has_value()) << path << " was not built: the Windows cross-build is part of this build";
  std::string why;
  const auto image = TPeImage::Read(std::move(*file), why);
  ASSERT_TRUE(image.has_value()) << path << ": " << why;
  ASSERT_THAT(image->Imports(), ::testing::Contains(::testing::StrCaseEq("kernel32.dll")))
      << "the import table was not read";
  for (const std::string& import : image->Imports()) {
    EXPECT_TRUE(Allowed(import)) << GetParam() << " needs " << import << ", which Windows does not ship";
  }
}

INSTANTIATE_TEST_SUITE_P(Binaries, WindowsBinaryImportsTest,
                         ::testing::Values("PPictavo.dll", "PDPictavo.dll", "libpictavo-platform.dll",
                                           "PictavoVirtualScanner.ds", "pictavo-scan.exe", "pictavo-designer.exe"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return c == '.' || c == '-'; }, '_');
                           return name;
                         });

}  // namespace
}  // namespace Pictavo::Test
