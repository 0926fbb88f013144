#pragma once
// Parsed JSON replies for the field readers. A JsonDocument keeps, beside the nlohmann
// tree, the text of every fractional number as it was written ("12.50" stays "12.50");
// a JsonNode is a cheap read-only view of one value of such a document, or of any plain
// nlohmann value, or nil.
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace integracao {

using Json = nlohmann::ordered_json;

class JsonNode;

// A reply whose parsed tree would take far more memory than its text (a long list of tiny
// values such as [0,0,...]): refused before it is built.
class JsonGrandeDemais : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonDocument : public std::enable_shared_from_this<JsonDocument> {
 public:
  // Raises Json::parse_error on malformed text, JsonGrandeDemais when the tree would pass
  // kMemoriaPorByte times the text's size (plus kMemoriaLivre) by EstimaMemoria.
  static std::shared_ptr<const JsonDocument> Parse(std::string_view text);

  // A bound on the bytes the tree of `text` takes (values, members, containers and long
  // strings), read from its punctuation without parsing it.
  static std::size_t EstimaMemoria(std::string_view text);
  static constexpr std::size_t kMemoriaPorByte = 4;
  static constexpr std::size_t kMemoriaLivre = std::size_t{32} << 20;

  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  JsonNode Root() const;
  const Json& Tree() const { return tree_; }
  // The number's text as written in the source, or nullptr when not recorded.
  const std::string* WrittenNumber(const Json& value) const;

 private:
  JsonDocument() = default;
  friend class JsonDocumentBuilder;

  Json tree_;
  // Keyed by node address: the tree is never changed after parsing, so addresses hold.
  std::unordered_map<const Json*, std::string> writtenNumbers_;
};

class JsonNode {
 public:
  JsonNode() = default;
  JsonNode(std::nullptr_t) {}
  // A view of a plain value (numbers come out in nlohmann's own form). The value must
  // outlive the view.
  JsonNode(const Json& value) : value_(&value) {}

  bool IsNil() const { return value_ == nullptr; }
  bool IsObject() const { return value_ != nullptr && value_->is_object(); }
  bool IsArray() const { return value_ != nullptr && value_->is_array(); }
  // Raises when nil.
  const Json& Value() const;

  // Member or element; nil when absent or when this is not an object or array.
  JsonNode operator[](std::string_view name) const;
  JsonNode operator[](std::size_t index) const;
  // Number of elements or members; 0 for scalars and nil.
  std::size_t Count() const;
  // A view of a value inside this one's document (for example one met while iterating
  // Value()), keeping the written number texts.
  JsonNode Child(const Json& value) const { return JsonNode(value, doc_); }

  // Follows a path of member names joined by "." with array elements as "[n]" (a name
  // may also be written ["name"] or ['name']); an empty path is this value. Nil when the
  // path leads nowhere; raises rtl::EConvertError when the path itself is malformed.
  JsonNode Find(std::string_view path) const;

  // The value as text: a string's contents, a number or Boolean as written, empty for
  // null. Raises rtl::EConvertError for objects, arrays and nil.
  std::string Text() const;

 private:
  JsonNode(const Json& value, const std::shared_ptr<const JsonDocument>& doc)
      : value_(&value), doc_(doc) {}
  friend class JsonDocument;

  const Json* value_ = nullptr;
  std::shared_ptr<const JsonDocument> doc_;
};

// Outside text read as JSON by JsonDocument::Parse: the root of a document of its own, nil
// when the text is empty or not JSON. Raises JsonGrandeDemais (its message names the
// limit) when the tree would pass the memory bound.
JsonNode LeJson(std::string_view text);

}  // namespace integracao
