/*
 * Finds one scalar in JSON text without building a tree. The dotted path is split into name and
 * index steps, and a SAX handler tracks where the parser stands as a list of the same steps.
 * Opening an object or array pushes a step, each key renames it, each finished value advances an
 * array index, and closing pops it. When the location equals the target at a scalar, the handler
 * records it and returns false, so parsing stops there.
 */
#include "net/JsonTextReader.h"

#include <variant>
#include <vector>

#include "net/Json.h"
#include "rtl/Strings.h"

namespace net {

namespace {

using Step = std::variant<std::string, size_t>;

// Empty names are dropped, so "a..b" and ".a" give the same steps as "a.b", and an empty path
// gives no steps. For "x[2].y", "x" is pushed at '[', then index 2 after reading up to ']', then
// "y" at the end.
std::vector<Step> ParsePath(std::string_view path) {
  std::vector<Step> steps;
  std::string name;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '.' || c == '[') {
      if (!name.empty()) steps.emplace_back(std::move(name));
      name.clear();
      if (c == '[') {
        const size_t close = path.find(']', i);
        long long index = -1;
        if (close == std::string_view::npos ||
            !rtl::TryStrToInt64(path.substr(i + 1, close - i - 1), index) || index < 0) {
          throw JsonError("Invalid JSON path: " + std::string(path));
        }
        steps.emplace_back(static_cast<size_t>(index));
        i = close;
      }
    } else {
      name += c;
    }
  }
  if (!name.empty()) steps.emplace_back(std::move(name));
  return steps;
}

// Follows the SAX events with the current location and stops at the target.
class ScalarFinder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit ScalarFinder(std::vector<Step> target) : target_(std::move(target)) {}

  bool null() override { return Scalar(JsonScalar::Kind::Null, ""); }
  bool boolean(bool v) override { return Scalar(JsonScalar::Kind::Boolean, v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override {
    return Scalar(JsonScalar::Kind::Number, std::to_string(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    return Scalar(JsonScalar::Kind::Number, std::to_string(v));
  }
  bool number_float(number_float_t, const string_t& lexeme) override {
    return Scalar(JsonScalar::Kind::Number, lexeme);
  }
  bool string(string_t& v) override { return Scalar(JsonScalar::Kind::String, v); }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(string_t& k) override {
    location_.back() = k;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override {
    throw JsonError(e.what());
  }

  const std::optional<JsonScalar>& Found() const { return found_; }

 private:
  bool AtTarget() const { return location_ == target_; }

  // Only array positions count up: once element 0 ends, the last step becomes 1, so "[1]" matches
  // the next element. Object steps wait for the next key instead.
  void Advance() {
    if (!location_.empty() && std::holds_alternative<size_t>(location_.back())) {
      ++std::get<size_t>(location_.back());
    }
  }

  bool Scalar(JsonScalar::Kind kind, std::string text) {
    if (AtTarget()) {
      found_ = JsonScalar{kind, std::move(text)};
      return false;  // done: stop reading
    }
    Advance();
    return true;
  }

  bool Open(bool array) {
    if (AtTarget()) throw JsonError("JSON value at the path is an object or array");
    location_.emplace_back(array ? Step(size_t{0}) : Step(std::string()));
    return true;
  }

  bool Close() {
    // Popping and then advancing makes a nested container count as one element of its parent
    // array.
    location_.pop_back();
    Advance();
    return true;
  }

  std::vector<Step> target_;
  std::vector<Step> location_;
  std::optional<JsonScalar> found_;
};

}  // namespace

std::optional<JsonScalar> JsonScalarAt(std::string_view json, std::string_view path) {
  ScalarFinder finder(ParsePath(path));
  nlohmann::json::sax_parse(json, &finder);
  return finder.Found();
}

}  // namespace net
