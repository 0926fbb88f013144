#pragma once
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "net/soap/SoapWriter.h"

namespace soap {

// A SOAP 1.1 request envelope being written.
class SoapEnvelope {
 public:
  explicit SoapEnvelope(Encoding encoding);
  pugi::xml_node Body() const { return body_; }
  SoapWriter& Writer() { return writer_; }
  std::string ToString() const;

 private:
  pugi::xml_document doc_;
  pugi::xml_node body_;
  SoapWriter writer_;
};

// A reply envelope, parsed. A fault raises SoapFault with the fault string; a reply that
// is no SOAP envelope raises SoapError.
class SoapReply {
 public:
  explicit SoapReply(std::string_view xml);
  pugi::xml_node Envelope() const { return envelope_; }
  // The first element inside the body (null for an empty body).
  pugi::xml_node Content() const { return content_; }

 private:
  pugi::xml_document doc_;
  pugi::xml_node envelope_;
  pugi::xml_node content_;
};

}  // namespace soap
