#pragma once
// A small reader of 32-bit Windows DLLs (PE images): their resources by type, name and
// language, the names of the DLLs they import and the names they export. Every offset is checked against the file.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace Pictavo::Test {

// A resource name or type: a number, or a name in capitals as resource compilers store it.
using TPeResourceId = std::variant<std::uint16_t, std::string>;

struct TPeResource {
  TPeResourceId Type;
  TPeResourceId Name;
  std::uint16_t Language = 0;
  std::vector<std::uint8_t> Data;
};

class TPeImage {
 public:
  // nullopt, with the reason in `why`, for a file that is not a well-formed PE image.
  static std::optional<TPeImage> Read(std::vector<std::uint8_t> file, std::string& why);

  const std::vector<TPeResource>& Resources() const { return FResources; }
  const TPeResource* Find(const TPeResourceId& type, const TPeResourceId& name) const;
  const std::vector<std::string>& Imports() const { return FImports; }
  const std::vector<std::string>& Exports() const { return FExports; }
  bool Is64Bit() const { return FIs64Bit; }

 private:
  std::vector<TPeResource> FResources;
  std::vector<std::string> FImports;
  std::vector<std::string> FExports;
  bool FIs64Bit = false;
};

}  // namespace Pictavo::Test
