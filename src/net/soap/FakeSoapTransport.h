#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "net/soap/SoapTransport.h"

namespace soap {

// A transport for tests: answers queued replies and keeps what was sent.
class FakeSoapTransport : public SoapTransport {
 public:
  struct Log {
    std::string wsdl;
    std::vector<std::string> gets;
    std::vector<std::string> urls;
    std::vector<std::string> actions;
    std::vector<std::string> bodies;
    std::deque<SoapResponse> replies;
  };

  explicit FakeSoapTransport(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  std::string Get(const std::string& url) override {
    log_->gets.push_back(url);
    return log_->wsdl;
  }
  SoapResponse Post(const std::string& url, const std::string& action,
                    const std::string& envelope) override {
    log_->urls.push_back(url);
    log_->actions.push_back(action);
    log_->bodies.push_back(envelope);
    if (log_->replies.empty()) return {500, "no reply queued"};
    SoapResponse r = log_->replies.front();
    log_->replies.pop_front();
    return r;
  }

 private:
  std::shared_ptr<Log> log_;
};

// A reply envelope around the given body content.
inline std::string ReplyEnvelope(const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:ns1=\"urn:Test\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
         "  <SOAP-ENV:Body>\n" +
         content + "\n  </SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n";
}

}  // namespace soap
