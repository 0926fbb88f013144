#pragma once
#include <string>

#include "rtl/Exceptions.h"

namespace soap {

// A message that cannot be written, read or delivered.
class SoapError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// A request that never reached the peer (no connection was made).
class SoapNotSent : public SoapError {
 public:
  using SoapError::SoapError;
};

// A SOAP fault answered by the peer; the message is the fault string.
class SoapFault : public SoapError {
 public:
  SoapFault(std::string code, std::string message, std::string detail = {})
      : SoapError(message), code_(std::move(code)), detail_(std::move(detail)) {}
  const std::string& FaultCode() const { return code_; }
  const std::string& Detail() const { return detail_; }

 private:
  std::string code_;
  std::string detail_;
};

}  // namespace soap
