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

// Where a member travels: a child element, an attribute of the record's element, or the
// element's own text (the SOAP-encoding wrappers of simple types).
enum class MemberForm { Element, Attribute, Content };

// One member of a record class: name, field and type. Its storage is reached through
// the class's field function (see RecordType).
struct MemberInfo {
  std::string_view name;   // declared name, e.g. "name_"
  std::string_view field;  // value field, e.g. "Fname_"
  MemberKind kind;
  bool optional;
  bool unbounded;  // array items written inline, without an enclosing element
  const RecordType* record;
  const ArrayType* array;
  MemberForm form = MemberForm::Element;
};

// Class description of a record: the declarative table the serialiser works from.
struct RecordType {
  std::string_view name;  // class name
  std::string_view unit;  // binding unit that declares it
  const RecordType* base;
  std::span<const MemberInfo> members;
  // Storage of member i: slot 2*i is the value field, 2*i+1 the specified flag.
  void* (*field)(TRemotable& r, std::size_t slot);
  bool ownsRecords;  // has record or record-array members (its own destructor)
  std::unique_ptr<TRemotable> (*create)();
  TRemotable* (*slotGet)(const void* slot);
  void (*slotPut)(void* slot, std::unique_ptr<TRemotable> v);
  std::unique_ptr<TRemotable> (*slotTake)(void* slot);
  bool DerivesFrom(const RecordType& other) const;
  void* Value(TRemotable& r, std::size_t i) const { return field(r, 2 * i); }
  bool* Specified(TRemotable& r, std::size_t i) const {
    return static_cast<bool*>(field(r, 2 * i + 1));
  }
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

using TextArray = std::vector<std::string>;

// A zero-based array of owned records; one untyped store under a typed face, so that
// the runtime handles every array type with one piece of code.
class RecordArrayBase {
 public:
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  TRemotable* Get(std::size_t i) const { return items_[i].get(); }
  void Append(std::unique_ptr<TRemotable> v) { items_.push_back(std::move(v)); }
  // Empties slot i and hands its record over.
  std::unique_ptr<TRemotable> Take(std::size_t i) { return std::move(items_[i]); }

 protected:
  std::vector<std::unique_ptr<TRemotable>> items_;
};

template <class T>
class RecordArray : public RecordArrayBase {
 public:
  T* operator[](std::size_t i) const { return static_cast<T*>(Get(i)); }
  T* front() const { return (*this)[0]; }
  T* back() const { return (*this)[size() - 1]; }
  void push_back(std::unique_ptr<T> v) { Append(std::move(v)); }

  class const_iterator {
   public:
    using Base = std::vector<std::unique_ptr<TRemotable>>::const_iterator;
    explicit const_iterator(Base it) : it_(it) {}
    T* operator*() const { return static_cast<T*>(it_->get()); }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    Base it_;
  };
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }
};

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

// Record slots of the generated classes.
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

// Array operations, one implementation for all record arrays and one for texts.
std::size_t RecordArraySize(const void* a);
void RecordArrayClear(void* a);
TRemotable* RecordArrayAt(const void* a, std::size_t i);
void RecordArrayAppend(void* a, std::unique_ptr<TRemotable> v);
std::unique_ptr<TRemotable> RecordArrayTake(void* a, std::size_t i);
std::size_t TextArraySize(const void* a);
void TextArrayClear(void* a);
const std::string& TextArrayAt(const void* a, std::size_t i);
void TextArrayAppend(void* a, std::string v);

// Table entries for the generated code.
inline void* NoFields(TRemotable&, std::size_t) {
  return nullptr;
}

template <class T>
constexpr RecordType MakeRecordType(std::string_view name, std::string_view unit,
                                    std::span<const MemberInfo> members,
                                    void* (*field)(TRemotable&, std::size_t), bool ownsRecords,
                                    const RecordType* base = nullptr) {
  return RecordType{
      name,        unit,        base,        members, field, ownsRecords, &CreateRecord<T>,
      &SlotGet<T>, &SlotPut<T>, &SlotTake<T>};
}
constexpr ArrayType MakeRecordArrayType(std::string_view name, std::string_view unit,
                                        const RecordType& element) {
  return ArrayType{name,    unit,    &element,       &RecordArraySize,   &RecordArrayClear,
                   nullptr, nullptr, &RecordArrayAt, &RecordArrayAppend, &RecordArrayTake};
}
constexpr ArrayType MakeTextArrayType(std::string_view name, std::string_view unit) {
  return ArrayType{
      name,    unit,    nullptr, &TextArraySize, &TextArrayClear, &TextArrayAt, &TextArrayAppend,
      nullptr, nullptr, nullptr};
}

}  // namespace soap
