/*
 * Parses a service description with pugixml and walks from definitions to the named service, then
 * the named port, then its address element. It returns that element's location attribute and
 * raises SoapError at the first step that fails. Elements and attributes are matched by local
 * name, ignoring prefixes.
 */
#include "net/soap/WsdlPort.h"

#include <pugixml.hpp>

#include "net/soap/SoapError.h"
#include "net/soap/XmlNames.h"

namespace soap {

namespace {

// Searches direct children only; the first element with this local name and name attribute wins.
pugi::xml_node ChildNamed(pugi::xml_node parent, std::string_view local, std::string_view name) {
  for (pugi::xml_node c : parent.children())
    if (c.type() == pugi::node_element && LocalName(c.name()) == local &&
        name == c.attribute("name").value())
      return c;
  return {};
}

}  // namespace

std::string WsdlPortAddress(std::string_view wsdl, std::string_view service,
                            std::string_view port) {
  pugi::xml_document doc;
  // An unparsable text or a root other than definitions, such as an HTML page, is rejected before
  // any search.
  if (!doc.load_buffer(wsdl.data(), wsdl.size()) ||
      LocalName(doc.document_element().name()) != "definitions")
    throw SoapError("The service description could not be read");
  pugi::xml_node s = ChildNamed(doc.document_element(), "service", service);
  if (!s) throw SoapError("Service " + std::string(service) + " not found in the description");
  pugi::xml_node p = ChildNamed(s, "port", port);
  if (!p)
    throw SoapError("Port " + std::string(port) + " not found in service " + std::string(service));
  const std::string location =
      AttributeByLocalName(ChildByLocalName(p, "address"), "location").value();
  // A missing address element or location attribute also yields an empty value and lands here.
  if (location.empty()) throw SoapError("Port " + std::string(port) + " has no address");
  return location;
}

}  // namespace soap
