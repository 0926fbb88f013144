#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace soap {

class TRemotable;
struct RecordType;
struct ArrayType;

// What a member holds; decides its XML form.
enum class MemberKind { Text, Integer, Double, Single, Boolean, Variant, Record, Array };

// Per-object serialization options.
struct SerializationOptions {
  bool literalParam = false;  // the object is the literal body element of a message
  bool operator==(const SerializationOptions&) const = default;
};

// One member of a record class: name, field, type and how to reach its storage.
struct MemberInfo {
  std::string_view name;   // declared name, e.g. "name_"
  std::string_view field;  // value field, e.g. "Fname_"
  MemberKind kind;
  bool optional;
  bool unbounded;  // array items written inline, without an enclosing element
  const RecordType* record;
  const ArrayType* array;
  void* (*value)(TRemotable&);
  bool* (*specified)(TRemotable&);  // optional members only
};

// Class description of a record: the declarative table the serialiser works from.
struct RecordType {
  std::string_view name;  // class name
  std::string_view unit;  // binding unit that declares it
  const RecordType* base;
  std::span<const MemberInfo> members;
  bool ownsRecords;  // has record or record-array members (its own destructor)
  std::unique_ptr<TRemotable> (*create)();
  TRemotable* (*slotGet)(const void* slot);
  void (*slotPut)(void* slot, std::unique_ptr<TRemotable> v);
  std::unique_ptr<TRemotable> (*slotTake)(void* slot);
  bool DerivesFrom(const RecordType& other) const;
};

// Description of a named array type (of records or of texts).
struct ArrayType {
  std::string_view name;
  std::string_view unit;
  const RecordType* element;  // null for an array of texts
  std::size_t (*size)(const void* arr);
  void (*clear)(void* arr);
  const std::string& (*textAt)(const void* arr, std::size_t i);
  void (*appendText)(void* arr, std::string v);
  TRemotable* (*recordAt)(const void* arr, std::size_t i);
  void (*appendRecord)(void* arr, std::unique_ptr<TRemotable> v);
  std::unique_ptr<TRemotable> (*takeAt)(void* arr, std::size_t i);
};

template <class T>
using RecordArray = std::vector<std::unique_ptr<T>>;
using TextArray = std::vector<std::string>;

// Base of every record class. Knows its own class description.
class TRemotable {
 public:
  explicit TRemotable(const RecordType& type) : type_(&type) {}
  TRemotable(const TRemotable&) = delete;
  TRemotable& operator=(const TRemotable&) = delete;
  virtual ~TRemotable();

  const RecordType& Type() const { return *type_; }
  const SerializationOptions& Options() const { return options_; }
  void SetOptions(SerializationOptions o) { options_ = o; }

  // Observer of every record destruction (tests trace ownership with it).
  using DestroyObserver = void (*)(const TRemotable&);
  static void SetDestroyObserver(DestroyObserver o);

 protected:
  // Frees owned records in member order: record arrays item by item, then record members.
  void ReleaseOwned();

 private:
  const RecordType* type_;
  SerializationOptions options_;
};

// Storage access used by the generated member tables.
template <class C, class T, T C::*Field>
void* FieldAccess(TRemotable& r) {
  return &(static_cast<C&>(r).*Field);
}
template <class C, bool C::*Flag>
bool* FlagAccess(TRemotable& r) {
  return &(static_cast<C&>(r).*Flag);
}

template <class T>
std::unique_ptr<TRemotable> CreateRecord() {
  return std::make_unique<T>();
}
template <class T>
TRemotable* SlotGet(const void* slot) {
  return static_cast<const std::unique_ptr<T>*>(slot)->get();
}
template <class T>
void SlotPut(void* slot, std::unique_ptr<TRemotable> v) {
  static_cast<std::unique_ptr<T>*>(slot)->reset(static_cast<T*>(v.release()));
}
template <class T>
std::unique_ptr<TRemotable> SlotTake(void* slot) {
  return std::unique_ptr<TRemotable>(static_cast<std::unique_ptr<T>*>(slot)->release());
}

template <class A>
std::size_t ArraySize(const void* a) {
  return static_cast<const A*>(a)->size();
}
template <class A>
void ArrayClear(void* a) {
  static_cast<A*>(a)->clear();
}
inline const std::string& TextAt(const void* a, std::size_t i) {
  return (*static_cast<const TextArray*>(a))[i];
}
inline void AppendText(void* a, std::string v) { static_cast<TextArray*>(a)->push_back(std::move(v)); }
template <class T>
TRemotable* RecordAt(const void* a, std::size_t i) {
  return (*static_cast<const RecordArray<T>*>(a))[i].get();
}
template <class T>
void AppendRecord(void* a, std::unique_ptr<TRemotable> v) {
  static_cast<RecordArray<T>*>(a)->emplace_back(static_cast<T*>(v.release()));
}
template <class T>
std::unique_ptr<TRemotable> TakeAt(void* a, std::size_t i) {
  return std::unique_ptr<TRemotable>((*static_cast<RecordArray<T>*>(a))[i].release());
}

// Table entries for the generated code.
template <class T>
constexpr RecordType MakeRecordType(std::string_view name, std::string_view unit,
                                    std::span<const MemberInfo> members, bool ownsRecords,
                                    const RecordType* base = nullptr) {
  return RecordType{name,           unit,          base,          members,     ownsRecords,
                    &CreateRecord<T>, &SlotGet<T>, &SlotPut<T>, &SlotTake<T>};
}
template <class T>
constexpr ArrayType MakeRecordArrayType(std::string_view name, std::string_view unit,
                                        const RecordType& element) {
  return ArrayType{name,
                   unit,
                   &element,
                   &ArraySize<RecordArray<T>>,
                   &ArrayClear<RecordArray<T>>,
                   nullptr,
                   nullptr,
                   &RecordAt<T>,
                   &AppendRecord<T>,
                   &TakeAt<T>};
}
constexpr ArrayType MakeTextArrayType(std::string_view name, std::string_view unit) {
  return ArrayType{name,      unit,        nullptr, &ArraySize<TextArray>, &ArrayClear<TextArray>,
                   &TextAt,   &AppendText, nullptr, nullptr,               nullptr};
}

}  // namespace soap
