#include "net/soap/HttpSoapTransport.h"

#include "net/HttpError.h"
#include "net/HttpRequest.h"
#include "net/SecretMask.h"
#include "net/soap/SoapError.h"

namespace soap {

namespace {

const net::HttpResponse& Execute(net::HttpRequest& request) {
  try {
    return request.Execute();
  } catch (const net::HttpError& e) {
    if (e.NeverSent()) throw SoapNotSent(e.Message());
    throw SoapError(e.Message());
  }
}

}  // namespace

std::string HttpSoapTransport::Get(const std::string& url) {
  net::HttpRequest request(client_);
  request.SetMethod(net::HttpMethod::Get);
  request.SetResource(url);
  const net::HttpResponse& r = Execute(request);
  if (r.StatusCode() != 200)
    throw SoapError("The service description at " + net::MaskUrl(url) + " answered HTTP status " +
                    std::to_string(r.StatusCode()));
  return r.Content();
}

SoapResponse HttpSoapTransport::Post(const std::string& url, const std::string& soapAction,
                                     const std::string& envelope) {
  net::HttpRequest request(client_);
  request.SetMethod(net::HttpMethod::Post);
  request.SetResource(url);
  request.AddHeader("SOAPAction", "\"" + soapAction + "\"");
  request.SetBody(envelope, "text/xml; charset=utf-8");
  const net::HttpResponse& r = Execute(request);
  return {r.StatusCode(), r.Content()};
}

}  // namespace soap
