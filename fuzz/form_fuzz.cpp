// The form-file reader on any text, read into a scanner as pictavo-scan reads its settings.
// What it reads is written out, read back into a fresh scanner and written again: both texts
// must be the same, so that a saved form gives back what was read.
#include <exception>
#include <string>
#include <string_view>

#include "component/pictavo.h"
#include "fuzz/fuzz_input.h"
#include "platform/framework/form_stream.h"

using namespace Pictavo;
using Pictavo::Fuzz::Check;

namespace {

struct FreeLater {
  TComponent* component;
  ~FreeLater() { component->Free(); }
};

TPictavo* NewScanner() {
  auto* scanner = new TPictavo(nullptr);
  // As while a form is designed: properties are the values stored, no source is asked.
  scanner->SetDesigning(true);
  scanner->SetName("Pictavo1");
  return scanner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TPictavo* first = NewScanner();
  const FreeLater freeFirst{first};
  try {
    ReadComponentsFromText(text, *first);
  } catch (const std::exception&) {
    return 0;  // refused: bad input may be refused, as long as nothing breaks
  }
  std::string written;
  try {
    written = WriteComponentToText(*first);
  } catch (const EWriteError&) {
    return 0;  // a value with no name to write it by is refused in writing
  }
  TPictavo* second = NewScanner();
  const FreeLater freeSecond{second};
  // An unnamed object keeps the name of the component it is read into, so the text is read
  // back into a component named as the first one ended up (a `Name = ''` line leaves it
  // unnamed, and it is written as an unnamed object).
  second->SetName(first->Name());
  try {
    ReadComponentsFromText(written, *second);
  } catch (const std::exception& e) {
    Fuzz::Broken(std::string("a written form cannot be read back: ") + e.what() + "\n" + written);
  }
  Check(WriteComponentToText(*second) == written, "a form read back writes differently");
  return 0;
}
