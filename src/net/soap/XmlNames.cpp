/*
 * Reads pugixml nodes and attributes by local name, ignoring prefixes, and looks up namespace
 * bindings, direct text and xsi:nil.
 */
#include "net/soap/XmlNames.h"

#include <cstring>

namespace soap {

std::string_view LocalName(const char* qualified) {
  std::string_view n(qualified);
  // Splits at the first colon, so a:b:c gives the local name b:c.
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string_view Prefix(const char* qualified) {
  std::string_view n(qualified);
  const auto colon = n.find(':');
  return colon == std::string_view::npos ? std::string_view{} : n.substr(0, colon);
}

std::string NamespaceOf(pugi::xml_node node, std::string_view prefix) {
  // An empty prefix looks for the default namespace declaration. The walk starts at node and goes
  // up, so the nearest declaration wins; with none, the result is empty.
  const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  for (pugi::xml_node n = node; n; n = n.parent())
    if (pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
  return {};
}

pugi::xml_attribute AttributeByLocalName(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_attribute a : node.attributes()) {
    // Skips namespace declarations, so xmlns:type is never taken for a type attribute.
    if (std::strncmp(a.name(), "xmlns", 5) == 0) continue;
    if (LocalName(a.name()) == local) return a;
  }
  return {};
}

pugi::xml_node ChildByLocalName(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_node c : node.children())
    if (c.type() == pugi::node_element && LocalName(c.name()) == local) return c;
  return {};
}

pugi::xml_node FirstElement(pugi::xml_node node) {
  for (pugi::xml_node c : node.children())
    if (c.type() == pugi::node_element) return c;
  return {};
}

std::string TextOf(pugi::xml_node node) {
  std::string s;
  // Only direct text and CDATA children count; text inside child elements is left out.
  for (pugi::xml_node c : node.children())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
  return s;
}

bool IsNil(pugi::xml_node node) {
  // A missing attribute gives an empty value and so false; the attribute's prefix is not checked.
  const std::string_view v = AttributeByLocalName(node, "nil").value();
  return v == "true" || v == "1";
}

}  // namespace soap
