#pragma once
#include <string>

#include "net/HttpClient.h"
#include "net/soap/SoapTransport.h"

namespace soap {

// The SOAP transport over the HTTP client: proxy, time-outs and certificate checks
// come from the client's settings.
class HttpSoapTransport : public SoapTransport {
 public:
  HttpSoapTransport() = default;
  explicit HttpSoapTransport(net::HttpClient client) : client_(std::move(client)) {}
  net::HttpClient& Client() { return client_; }

  std::string Get(const std::string& url) override;
  SoapResponse Post(const std::string& url, const std::string& soapAction,
                    const std::string& envelope) override;

 private:
  net::HttpClient client_;
};

}  // namespace soap
