#pragma once
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace soap {

inline constexpr std::string_view kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr std::string_view kXsdNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kDefaultItemName = "complexObjectArray";

// The name of a node or attribute without its prefix.
std::string_view LocalName(const char* qualified);
// The prefix of a qualified name ("" when none).
std::string_view Prefix(const char* qualified);
// The namespace bound to a prefix at a node, searching its ancestors.
std::string NamespaceOf(pugi::xml_node node, std::string_view prefix);
// An attribute by local name ("type" finds xsi:type), or an empty attribute.
pugi::xml_attribute AttributeByLocalName(pugi::xml_node node, std::string_view local);
// The first child element with this local name.
pugi::xml_node ChildByLocalName(pugi::xml_node node, std::string_view local);
// The first child element.
pugi::xml_node FirstElement(pugi::xml_node node);
// The concatenated character data directly inside an element.
std::string TextOf(pugi::xml_node node);
// True when the element carries xsi:nil="true" (or "1").
bool IsNil(pugi::xml_node node);

}  // namespace soap
