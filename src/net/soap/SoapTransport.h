#pragma once
#include <string>

namespace soap {

struct SoapResponse {
  int status = 0;
  std::string body;
};

// How the SOAP runtime reaches the network: one small interface, so tests and the
// HTTP client plug in alike. Failures to connect or read raise an exception.
class SoapTransport {
 public:
  virtual ~SoapTransport() = default;
  // Fetches a service description.
  virtual std::string Get(const std::string& url) = 0;
  // Posts an envelope (text/xml, UTF-8) with the SOAPAction header; answers whatever the
  // peer replied, also for HTTP error statuses (faults come with status 500).
  virtual SoapResponse Post(const std::string& url, const std::string& soapAction,
                            const std::string& envelope) = 0;
};

}  // namespace soap
