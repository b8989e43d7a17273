#pragma once
// The framework's exceptions.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
  virtual const char* ClassName() const { return "Exception"; }
};

// A class name given as a template argument.
template <std::size_t N>
struct TClassNameLiteral {
  char text[N];
  constexpr TClassNameLiteral(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// An exception class that adds nothing but its type and name:
//   using EListError = TExceptionClass<Exception, "EListError">;
template <class Base, TClassNameLiteral Name>
class TExceptionClass : public Base {
 public:
  using Base::Base;
  const char* ClassName() const override { return Name.text; }
};

class ERangeError : public Exception {
 public:
  explicit ERangeError(const std::string& message = "Range check error") : Exception(message) {}
  const char* ClassName() const override { return "ERangeError"; }
};

using EListError = TExceptionClass<Exception, "EListError">;
using EInvalidOperation = TExceptionClass<Exception, "EInvalidOperation">;
using EOutOfResources = TExceptionClass<Exception, "EOutOfResources">;
using EStreamError = TExceptionClass<Exception, "EStreamError">;
using EFCreateError = TExceptionClass<EStreamError, "EFCreateError">;
