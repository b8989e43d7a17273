#pragma once
// Tables of cases for parameterised tests: each case is a struct whose `name` field names its
// test and is what gtest prints for it. A file that declares its cases in an unnamed namespace
// brings PrintTo in with `using Pictavo::Test::EndToEnd::PrintTo;` so that gtest finds it.
#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

namespace Pictavo::Test::EndToEnd {

template <class Case>
concept NamedCase = requires(const Case& c) {
  { c.name } -> std::convertible_to<const char*>;
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P.
inline constexpr auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace Pictavo::Test::EndToEnd
