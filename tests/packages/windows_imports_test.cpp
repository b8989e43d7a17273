// Every binary of the Windows cross-builds (32 and 64-bit) stands alone: its import table names
// only DLLs that Windows itself ships and our own modules, never the GCC runtime (libgcc_s_*,
// libstdc++-*, libwinpthread-*), which a clean Windows machine does not have. And a product
// folder holds what ships, nothing of the tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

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

// The product: the same modules in each width's folder.
constexpr std::array<std::string_view, 6> kProduct = {"PPictavo.dll", "PDPictavo.dll", "libpictavo-platform.dll",
                                                      "PictavoVirtualScanner.ds", "pictavo-scan.exe",
                                                      "pictavo-designer.exe"};

struct TWidth {
  const char* Name;
  const char* BinDir;
  bool Is64Bit;
};
constexpr TWidth kWidths[] = {{"i686", PICTAVO_WINDOWS_BIN_DIR, false}, {"x86_64", PICTAVO_WINDOWS64_BIN_DIR, true}};

class WindowsBinaryImportsTest : public ::testing::TestWithParam<std::tuple<TWidth, std::string_view>> {};

TEST_P(WindowsBinaryImportsTest, ImportsOnlyWindowsOwnDllsAndOurs) {
  const auto& [width, name] = GetParam();
  const std::string path = std::string(width.BinDir) + "/" + std::string(name);
  auto file = ReadFileBytes(path);
  ASSERT_TRUE(file.has_value()) << path << " was not built: the Windows cross-builds are part of this build";
  std::string why;
  const auto image = TPeImage::Read(std::move(*file), why);
  ASSERT_TRUE(image.has_value()) << path << ": " << why;
  EXPECT_EQ(image->Is64Bit(), width.Is64Bit) << path << " is not of its folder's width";
  ASSERT_THAT(image->Imports(), ::testing::Contains(::testing::StrCaseEq("kernel32.dll")))
      << "the import table was not read";
  for (const std::string& import : image->Imports()) {
    EXPECT_TRUE(Allowed(import)) << path << " needs " << import << ", which Windows does not ship";
  }
}

INSTANTIATE_TEST_SUITE_P(Binaries, WindowsBinaryImportsTest,
                         ::testing::Combine(::testing::ValuesIn(kWidths), ::testing::ValuesIn(kProduct)),
                         [](const auto& info) {
                           std::string name = std::string(std::get<0>(info.param).Name) + "_" +
                                              std::string(std::get<1>(info.param));
                           std::replace_if(name.begin(), name.end(), [](char c) { return c == '.' || c == '-'; }, '_');
                           return name;
                         });

// Windows looks for a DLL in the program's folder first: a test's manager or fake there would
// be what pictavo-scan.exe talks to.
class WindowsProductFolderTest : public ::testing::TestWithParam<TWidth> {};

TEST_P(WindowsProductFolderTest, HoldsOnlyWhatShips) {
  std::set<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(GetParam().BinDir, error)) {
    found.insert(entry.path().filename().string());
  }
  ASSERT_FALSE(error) << GetParam().BinDir << ": " << error.message();
  EXPECT_THAT(found, ::testing::UnorderedElementsAreArray(kProduct));
}

INSTANTIATE_TEST_SUITE_P(Widths, WindowsProductFolderTest, ::testing::ValuesIn(kWidths),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Pictavo::Test
