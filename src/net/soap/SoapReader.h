#pragma once
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "net/soap/Invokable.h"
#include "net/soap/Remotable.h"
#include "net/soap/SoapWriter.h"
#include "net/soap/TypeRegistry.h"
#include "net/soap/Variant.h"
#include "net/soap/XmlNames.h"

namespace soap {

// Reads records and values from XML by local name, from the class descriptions and
// registrations. Unknown elements are skipped; href references are followed.
class SoapReader {
 public:
  // scope: the node under which href targets are searched (the envelope).
  SoapReader(pugi::xml_node scope, Encoding encoding,
             const TypeRegistry& registry = TypeRegistry::Instance());

  // Fills r from the child elements of el; every member found goes through its flag.
  void ReadRecord(pugi::xml_node el, TRemotable& r);
  // Reads el as one value of the part's type into target (a field or slot).
  void ReadValue(pugi::xml_node el, const PartInfo& part, void* target,
                 std::string_view itemName = kDefaultItemName);
  // Appends the items held by el to an array.
  void ReadItems(pugi::xml_node el, const ArrayType& type, void* arr, std::string_view itemName);

 private:
  void ReadScalar(pugi::xml_node el, MemberKind kind, void* target);
  // A scalar from its lexical form.
  void ReadText(const std::string& text, MemberKind kind, void* target);
  void ReadItem(pugi::xml_node item, const ArrayType& type, void* arr);
  void ReadRecordValue(pugi::xml_node el, const RecordType& declared, void* slot);
  Variant ReadVariant(pugi::xml_node el);
  pugi::xml_node Resolve(pugi::xml_node el);
  const RecordType& ChooseClass(pugi::xml_node el, const RecordType& declared);

  pugi::xml_node scope_;
  Encoding encoding_;
  const TypeRegistry& registry_;
  std::map<std::string, pugi::xml_node, std::less<>> ids_;
  bool indexed_ = false;
};

}  // namespace soap
