#pragma once
// Settings files come in two shapes: the ones pictavo-scan --save-form writes, whose one
// object is the TPictavo itself, and the form files of a GUI program (pictavo-designer's
// among them), a form whose components include the TPictavo. Both give the scanner's object.
#include <string>
#include <string_view>

namespace Pictavo::Scan {

// The text of the file's TPictavo object, as a form file of its own. Throws EReadError for
// bad syntax, and std::runtime_error for a file that holds no TPictavo, or several.
std::string ScannerObjectText(std::string_view formText);

}  // namespace Pictavo::Scan
