#pragma once
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "net/soap/Invokable.h"
#include "net/soap/Remotable.h"
#include "net/soap/TypeRegistry.h"
#include "net/soap/Variant.h"
#include "net/soap/XmlNames.h"

namespace soap {

// Literal: document/literal (no type attributes, wrapped arrays with item elements).
// Encoded: SOAP 1.1 section-5 encoding (xsi:type on every element, SOAP-encoded arrays).
enum class Encoding { Literal, Encoded };

// Writes records and values as XML from their class descriptions and registrations.
class SoapWriter {
 public:
  // root: the element on which namespace prefixes are declared.
  SoapWriter(pugi::xml_node root, Encoding encoding,
             const TypeRegistry& registry = TypeRegistry::Instance());

  // The members of r as children of el, in declaration order.
  void WriteRecord(pugi::xml_node el, const TRemotable& r);
  // One value as a new child element of parent named part.name. For a record the value is
  // the record itself (a const TRemotable*, possibly null), otherwise the field.
  void WriteValue(pugi::xml_node parent, const PartInfo& part, const void* value,
                  std::string_view itemName = kDefaultItemName);
  // The items of an array as children of el.
  void WriteItems(pugi::xml_node el, const ArrayType& type, const void* arr,
                  std::string_view itemName);

  // "prefix:local" for a namespace, declaring the prefix on the root when new.
  std::string Qualify(std::string_view ns, std::string_view local);
  // The registered qualified type name of a record class or array type.
  std::string TypeName(const RecordType& t);
  std::string TypeName(const ArrayType& t);

 private:
  void WriteMember(pugi::xml_node el, const TRemotable& r, std::size_t member,
                   const TypeEntry& owner);
  void WriteScalar(pugi::xml_node el, MemberKind kind, const void* value);
  // An attribute or content member: its lexical form on the record's own element.
  void WriteText(pugi::xml_node el, const MemberInfo& m, std::string_view name, const void* value);
  void WriteRecordValue(pugi::xml_node el, const RecordType& declared, const TRemotable* r);
  void WriteArrayValue(pugi::xml_node el, const ArrayType& type, const void* arr,
                       std::string_view itemName);
  void WriteVariant(pugi::xml_node el, const Variant& v);
  void SetType(pugi::xml_node el, std::string_view qualifiedType);
  void SetNil(pugi::xml_node el);
  const TypeEntry& Entry(const RecordType& t);

  pugi::xml_node root_;
  Encoding encoding_;
  const TypeRegistry& registry_;
  std::map<std::string, std::string, std::less<>> prefixes_;
  int namedPrefixes_ = 0;
};

// A record as one element of that name holding its members, literal style (for tests
// and dumps).
std::string RecordXml(const TRemotable& r, std::string_view element = "out");

}  // namespace soap
