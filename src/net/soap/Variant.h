/*
 * Holds one xsd:anyType value in a std::variant. Map is a vector of pairs, so it keeps insertion
 * order and allows repeated keys.
 */
#pragma once
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace soap {

// A free-form value (xsd:anyType): null, scalar, list or key/value map.
class Variant {
 public:
  using List = std::vector<Variant>;
  using Map = std::vector<std::pair<std::string, Variant>>;
  using Value = std::variant<std::monostate, bool, long long, double, std::string, List, Map>;

  Variant() = default;
  Variant(bool v) : value_(v) {}
  // int widens to long long, so Variant(5).As<int>() is null while As<long long>() holds 5.
  Variant(int v) : value_(static_cast<long long>(v)) {}
  Variant(long long v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  // Without this overload, a string literal would convert to bool, a standard conversion that
  // beats the user-defined one to std::string.
  Variant(const char* v) : value_(std::string(v)) {}
  Variant(List v) : value_(std::move(v)) {}
  Variant(Map v) : value_(std::move(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  const Value& Get() const { return value_; }
  template <class T>
  const T* As() const {
    return std::get_if<T>(&value_);
  }
  // Equal only when the same alternative holds equal values, so 1 and 1.0 differ.
  bool operator==(const Variant&) const = default;

 private:
  Value value_;
};

}  // namespace soap
