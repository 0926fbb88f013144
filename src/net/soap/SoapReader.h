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
// registrations. Unknown elements are skipped; href references are followed. A reply
// nested deeper than kMaxDepth, or following more references than it has elements (a
// cycle, or references that multiply), raises SoapError.
class SoapReader {
 public:
  static constexpr int kMaxDepth = 100;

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
  // Counts one level of nesting while it lives.
  class Level {
   public:
    explicit Level(SoapReader& r);
    ~Level() { --r_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    SoapReader& r_;
  };
  const RecordType& ChooseClass(pugi::xml_node el, const RecordType& declared);

  pugi::xml_node scope_;
  Encoding encoding_;
  const TypeRegistry& registry_;
  std::map<std::string, pugi::xml_node, std::less<>> ids_;
  bool indexed_ = false;
  std::size_t referencesLeft_ = 0;
  int depth_ = 0;
};

}  // namespace soap
