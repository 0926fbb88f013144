#pragma once
#include <cstddef>
#include <exception>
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

// A reply of an HTTP error status that carries no SOAP fault (an error page of the server
// or of a proxy): the peer answered, without saying whether it did what was asked.
class SoapHttpStatus : public SoapError {
 public:
  SoapHttpStatus(int status, const std::string& message) : SoapError(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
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

// A login that failed after its reply came (`tamanho` bytes), named without a word of that
// reply, which may carry the session id: the kind of failure and the reply's size.
inline std::string LoginRecusado(const std::exception& e, std::size_t tamanho) {
  std::string tipo = "unreadable reply";
  if (const auto* http = dynamic_cast<const SoapHttpStatus*>(&e))
    tipo = "HTTP " + std::to_string(http->Status());
  else if (dynamic_cast<const SoapFault*>(&e))
    tipo = "SOAP Fault";
  return "login: " + tipo + ", " + std::to_string(tamanho) + " bytes";
}

}  // namespace soap
