// pictavo-scan's settings files: the TPictavo object taken out of a GUI program's form file.
#include "apps/pictavo-scan/scanner_form_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/framework/form_text.h"

namespace Pictavo::Test {
namespace {

using Pictavo::Scan::ScannerObjectText;

// The scanner's object, however the form holds it, comes out as a form text of its own whose
// one object is the scanner with its own properties.
TEST(ScannerObjectTextTest, TakesTheScannerOutOfAForm) {
  const struct {
    const char* name;
    const char* form;
  } cases[] = {
      {"alone", "object Pictavo1: TPictavo\n  XRes = 77\nend\n"},
      {"in a form",
       "object Form1: TForm\n  Caption = 'the end'\n  object Pictavo1: TPictavo\n    XRes = 77\n  end\n"
       "  object Button1: TButton\n  end\nend\n"},
      {"in a panel", "object Form1: TForm\n  object Panel1: TPanel\n    object Pictavo1: TPictavo\n      XRes = 77\n"
                     "    end\n  end\nend\n"},
      // The parser takes its keywords in any letter case.
      {"keywords in capitals", "OBJECT Form1: TForm\n  Object Pictavo1: TPictavo\n    XRes = 77\n  End\nEND\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ScannerObjectText(c.form);
    const std::vector<FormText::Object> objects = FormText::Parse(text);
    ASSERT_EQ(objects.size(), 1u) << text;
    EXPECT_EQ(objects[0].className, "TPictavo");
    EXPECT_TRUE(objects[0].children.empty());
    ASSERT_EQ(objects[0].properties.size(), 1u) << text;
    EXPECT_EQ(objects[0].properties[0].name, "XRes");
    EXPECT_EQ(objects[0].properties[0].value.integer, 77);
  }
}

TEST(ScannerObjectTextTest, AFormWithoutOneScannerIsRefused) {
  for (const char* form : {"object Form1: TForm\nend\n",
                           "object Form1: TForm\n  object A: TPictavo\n  end\n  object B: TPictavo\n  end\nend\n"}) {
    SCOPED_TRACE(form);
    EXPECT_THROW(ScannerObjectText(form), std::runtime_error);
  }
}

}  // namespace
}  // namespace Pictavo::Test
