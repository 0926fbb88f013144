/*
 * Builds outgoing SOAP 1.1 envelopes as pugixml documents and parses incoming ones. A request gets
 * an XML declaration and an Envelope with the envelope namespace. It also gets a Body that the
 * caller fills through Writer, and the encoded style adds encodingStyle to the envelope. A reply
 * is parsed, must be an Envelope holding a Body, and keeps its first body element as content. If
 * that element is a Fault, the reply raises SoapFault instead.
 */
#include "net/soap/SoapEnvelope.h"

#include <sstream>

#include "net/soap/SoapError.h"
#include "net/soap/XmlNames.h"
#include "rtl/Strings.h"

namespace soap {

namespace {

pugi::xml_node MakeEnvelope(pugi::xml_document& doc) {
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node env = doc.append_child("SOAP-ENV:Envelope");
  env.append_attribute("xmlns:SOAP-ENV") = std::string(kEnvelopeNs).c_str();
  return env;
}

// The detail's children are printed raw into one string, so the caller gets the detail markup as
// text; code and string are found by local name, whatever their prefix.
void ThrowFault(pugi::xml_node fault) {
  std::string detail;
  if (pugi::xml_node d = ChildByLocalName(fault, "detail")) {
    std::ostringstream out;
    for (pugi::xml_node c : d.children()) c.print(out, "", pugi::format_raw);
    detail = out.str();
  }
  throw SoapFault(TextOf(ChildByLocalName(fault, "faultcode")),
                  TextOf(ChildByLocalName(fault, "faultstring")), detail);
}

}  // namespace

SoapEnvelope::SoapEnvelope(Encoding encoding)
    : body_(MakeEnvelope(doc_).append_child("SOAP-ENV:Body")),
      writer_(doc_.document_element(), encoding) {
  if (encoding == Encoding::Encoded)
    doc_.document_element().append_attribute("SOAP-ENV:encodingStyle") =
        std::string(kEncodingNs).c_str();
}

std::string SoapEnvelope::ToString() const {
  std::ostringstream out;
  doc_.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

SoapReply::SoapReply(std::string_view xml) {
  // The HTTP layer already turned a reply it knew to be Latin-1 into UTF-8: valid UTF-8 is
  // read as such whatever its declaration says, so "São" is not decoded twice.
  const bool utf8 = rtl::IsValidUtf8(xml) && xml.find('\0') == std::string_view::npos;
  // Valid UTF-8 without NUL bytes is read as UTF-8 whatever its declaration says. Anything else is
  // left to pugixml's detection, which honours the declaration, so a Latin-1 reply the HTTP layer
  // did not convert is still decoded once.
  pugi::xml_parse_result ok = doc_.load_buffer(xml.data(), xml.size(), pugi::parse_default,
                                               utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
  if (!ok) throw SoapError(std::string("Unreadable reply: ") + ok.description());
  envelope_ = doc_.document_element();
  pugi::xml_node body = ChildByLocalName(envelope_, "Body");
  if (LocalName(envelope_.name()) != "Envelope" || !body)
    throw SoapError("The reply is not a SOAP envelope");
  content_ = FirstElement(body);
  if (content_ && LocalName(content_.name()) == "Fault") ThrowFault(content_);
}

}  // namespace soap
