#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/soap/Remotable.h"

namespace soap {

enum class MultiRef { Default, Inline };

// Options text of a member registration: [ExtName="x", ArrayItemName="y"] or a bare name.
struct MemberOptions {
  std::string extName;
  std::string arrayItemName;
  static MemberOptions Parse(std::string_view text);
};

struct TypeEntry {
  std::string ns;
  std::string xmlName;
  std::string extName;
  bool scalar = false;
  MultiRef multiRef = MultiRef::Default;
  SerializationOptions options;
  std::map<std::string, MemberOptions, std::less<>> members;
  // The name written and looked up: the external name when there is one.
  const std::string& TypeName() const { return extName.empty() ? xmlName : extName; }
};

// One step of a binding's type registration; a binding lists its steps in a table, in
// order, and hands the table to RegisterAll.
struct TypeRegistration {
  enum class Step { Class, Array, Member, Options };
  Step step;
  const RecordType* record;  // Class, Member, Options of a record
  const ArrayType* array;    // Array, Options of an array
  std::string_view ns;       // Class, Array
  std::string_view name;     // Class, Array: the XML type name; Member: the member
  std::string_view text;     // Class: the external type name; Member: the options text
};

// Registry of remotable types, keyed by type description (never by XML name), so
// like-named classes of different bindings keep entries of their own. The first
// registration of a type wins; member names and options given for a type that has no
// entry yet are dropped.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  void RegisterXSClass(const RecordType& t, std::string_view ns, std::string_view xmlName,
                       std::string_view extName = {}, bool scalar = false,
                       MultiRef multiRef = MultiRef::Default);
  void RegisterXSInfo(const ArrayType& t, std::string_view ns, std::string_view xmlName,
                      std::string_view extName = {});
  void RegisterExternalPropName(const RecordType& t, std::string_view member,
                                std::string_view optionsText);
  void RegisterSerializeOptions(const RecordType& t, SerializationOptions o);
  void RegisterSerializeOptions(const ArrayType& t, SerializationOptions o);
  // The steps in order; Options registers the literal-param option.
  void RegisterAll(std::span<const TypeRegistration> steps);

  // Entries never move or go away; registration happens before any reading.
  const TypeEntry* Find(const RecordType& t) const;
  const TypeEntry* Find(const ArrayType& t) const;
  // The first record class registered under namespace and XML type name.
  const RecordType* FindClass(std::string_view ns, std::string_view typeName) const;

  struct Counts {
    std::size_t classes = 0, arrays = 0, memberRegistrations = 0, withOptions = 0;
  };
  Counts CountUnit(std::string_view unit) const;

 private:
  struct Slot {
    TypeEntry entry;
    std::string_view unit;
    const RecordType* record = nullptr;
  };
  TypeEntry* Entry(const void* key);
  const TypeEntry* FindKey(const void* key) const;
  void Register(const void* key, Slot s);

  mutable std::shared_mutex lock_;
  std::map<const void*, Slot> entries_;
  std::vector<const RecordType*> classOrder_;
};

}  // namespace soap
