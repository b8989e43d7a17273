#pragma once
// The framework's exceptions.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
  virtual const char* ClassName() const { return "Exception"; }
};

class ERangeError : public Exception {
 public:
  explicit ERangeError(const std::string& message = "Range check error") : Exception(message) {}
  const char* ClassName() const override { return "ERangeError"; }
};

class EListError : public Exception {
 public:
  explicit EListError(const std::string& message) : Exception(message) {}
  const char* ClassName() const override { return "EListError"; }
};

class EOutOfResources : public Exception {
 public:
  explicit EOutOfResources(const std::string& message) : Exception(message) {}
  const char* ClassName() const override { return "EOutOfResources"; }
};
