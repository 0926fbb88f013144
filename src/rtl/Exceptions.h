#pragma once
#include <stdexcept>
#include <string>

namespace rtl {

// Base of the run time's errors; Message() mirrors the original run time's wording.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  std::string Message() const { return what(); }
};

// A text that is not a number, date or time.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace rtl
