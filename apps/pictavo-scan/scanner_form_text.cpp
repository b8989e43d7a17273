#include "apps/pictavo-scan/scanner_form_text.h"

#include <stdexcept>
#include <vector>

#include "platform/framework/classes.h"
#include "platform/framework/form_text.h"

namespace Pictavo::Scan {
namespace {

constexpr std::string_view kScannerClass = "TPictavo";

void FindScanners(const FormText::Object& object, std::vector<const FormText::Object*>& found) {
  if (object.className == kScannerClass) {
    found.push_back(&object);
    return;  // a TPictavo owns no components
  }
  for (const FormText::Object& child : object.children) FindScanners(child, found);
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string_view FirstWord(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  return line.substr(0, line.find_first_of(" \t\r"));
}

}  // namespace

std::string ScannerObjectText(std::string_view formText) {
  const std::vector<FormText::Object> objects = FormText::Parse(formText);  // checks the syntax
  std::vector<const FormText::Object*> scanners;
  for (const FormText::Object& object : objects) FindScanners(object, scanners);
  if (scanners.empty()) throw std::runtime_error("the file holds no TPictavo component");
  if (scanners.size() > 1) {
    std::string names;
    for (const auto* scanner : scanners) names += (names.empty() ? "" : ", ") + scanner->name;
    throw std::runtime_error("the file holds several TPictavo components (" + names + "); it must hold one");
  }
  if (objects.size() == 1 && &objects.front() == scanners.front()) return std::string(formText);

  // The object's lines: from its header to the "end" that closes it. The text has parsed, so
  // every object line and every "end" stands on a line of its own.
  const std::vector<std::string_view> lines = Lines(formText);
  const std::size_t first = static_cast<std::size_t>(scanners.front()->line) - 1;
  std::string text;
  int depth = 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string_view word = FirstWord(lines[i]);
    // The keywords in any letter case, as the parser takes them; it knows no other header.
    if (SameText(word, "object")) ++depth;
    if (SameText(word, "end")) --depth;
    text.append(lines[i]).append("\n");
    if (depth == 0) return text;
  }
  throw std::runtime_error("the TPictavo object has no end");
}

}  // namespace Pictavo::Scan
