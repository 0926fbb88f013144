#include "integracao/JsonNode.h"

#include <charconv>
#include <utility>
#include <vector>

#include "rtl/Exceptions.h"

namespace integracao {

// Builds the tree from the parser's events and notes the written text of every
// fractional number by its path; the paths are turned into node addresses once the tree
// is complete and can no longer move. A path shares the nodes of its container's path,
// so a number costs constant memory whatever its depth; the depth itself is bounded.
class JsonDocumentBuilder final : public Json::json_sax_t {
 public:
  explicit JsonDocumentBuilder(JsonDocument& doc) : doc_(doc) {}

  bool null() override { return Add(nullptr); }
  bool boolean(bool v) override { return Add(v); }
  bool number_integer(number_integer_t v) override { return Add(v); }
  bool number_unsigned(number_unsigned_t v) override { return Add(v); }
  bool number_float(number_float_t v, const string_t& written) override {
    Add(v);
    if (open_.empty())
      numbers_.push_back({nullptr, "", written, true});
    else
      numbers_.push_back({open_.back().path, open_.back().token, written, false});
    return true;
  }
  bool string(string_t& v) override { return Add(std::move(v)); }
  bool binary(binary_t& v) override { return Add(Json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool key(string_t& k) override {
    open_.back().token = std::move(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception& ex) override {
    if (const auto* pe = dynamic_cast<const Json::parse_error*>(&ex)) throw *pe;
    throw ex;
  }

  // In the order written, so that of duplicate keys the last one's text stays; a number
  // replaced by a later duplicate of another kind is left out.
  void ResolveNumbers() {
    std::vector<const std::string*> tokens;
    for (Number& n : numbers_) {
      tokens.clear();
      for (const PathNode* p = n.container.get(); p; p = p->parent.get())
        tokens.push_back(&p->token);
      const Json* node = &doc_.tree_;
      for (auto it = tokens.rbegin(); node && it != tokens.rend(); ++it) node = Child(*node, **it);
      if (node && !n.whole) node = Child(*node, n.token);
      if (node && node->is_number_float()) doc_.writtenNumbers_[node] = std::move(n.written);
    }
  }

  static constexpr std::size_t kMaxDepth = 512;

 private:
  // A container's place: its parent's place and its member name or element index there.
  struct PathNode {
    std::shared_ptr<const PathNode> parent;
    std::string token;
  };
  struct OpenContainer {
    Json* container;
    // Member name or element index of the child being built.
    std::string token;
    std::shared_ptr<const PathNode> path;  // null for the root
  };
  struct Number {
    std::shared_ptr<const PathNode> container;
    std::string token;
    std::string written;
    bool whole;  // the number is the whole document
  };

  // The member or element named by token; null when absent (replaced by a duplicate key).
  static const Json* Child(const Json& parent, const std::string& token) {
    if (parent.is_array()) {
      const std::size_t i = std::stoul(token);
      return i < parent.size() ? &parent[i] : nullptr;
    }
    if (!parent.is_object()) return nullptr;
    auto it = parent.find(token);
    return it == parent.end() ? nullptr : &*it;
  }

  bool Add(Json value) { return Place(std::move(value)) != nullptr; }

  Json* Place(Json value) {
    if (open_.empty()) {
      doc_.tree_ = std::move(value);
      return &doc_.tree_;
    }
    OpenContainer& top = open_.back();
    if (top.container->is_array()) {
      top.token = std::to_string(top.container->size());
      top.container->push_back(std::move(value));
      return &top.container->back();
    }
    Json& slot = (*top.container)[top.token];
    slot = std::move(value);
    return &slot;
  }

  bool Open(Json container) {
    if (open_.size() >= kMaxDepth)
      throw Json::parse_error::create(101, 0, "JSON nested too deeply", nullptr);
    std::shared_ptr<const PathNode> path;
    Json* placed = Place(std::move(container));
    if (!open_.empty())
      path = std::make_shared<const PathNode>(PathNode{open_.back().path, open_.back().token});
    open_.push_back({placed, {}, std::move(path)});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  JsonDocument& doc_;
  std::vector<OpenContainer> open_;
  std::vector<Number> numbers_;
};

std::size_t JsonDocument::EstimaMemoria(std::string_view text) {
  // Every value is one Json; a member adds its key's string beside it; a container adds
  // its vector's header and allocation; a string longer than the short string buffer is
  // stored on the heap at about its written length; a fractional number's written text is
  // noted while parsing and kept in a map.
  constexpr std::size_t kValor = sizeof(Json), kMembro = sizeof(std::string),
                        kContainer = sizeof(std::vector<Json>) + 16, kNumeroEscrito = 160;
  std::size_t valores = 1, membros = 0, containers = 0, textoLongo = 0, fracoes = 0;
  bool emTexto = false, escape = false;
  std::size_t inicioTexto = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (emTexto) {
      if (escape)
        escape = false;
      else if (c == '\\')
        escape = true;
      else if (c == '"') {
        emTexto = false;
        if (i - inicioTexto > 15) textoLongo += i - inicioTexto;
      }
      continue;
    }
    switch (c) {
      case '"':
        emTexto = true;
        inicioTexto = i;
        break;
      case ',':
        ++valores;
        break;
      case ':':
        ++membros;
        break;
      case '[':
      case '{':
        ++valores;
        ++containers;
        break;
      case '.':
        ++fracoes;
        break;
      case 'e':
      case 'E':
        if (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') ++fracoes;
        break;
      default:
        break;
    }
  }
  return valores * kValor + membros * kMembro + containers * kContainer + textoLongo +
         fracoes * kNumeroEscrito;
}

std::shared_ptr<const JsonDocument> JsonDocument::Parse(std::string_view text) {
  const std::size_t estimativa = EstimaMemoria(text);
  const std::size_t limite = kMemoriaPorByte * text.size() + kMemoriaLivre;
  if (estimativa > limite)
    throw JsonGrandeDemais("A resposta JSON de " + std::to_string(text.size()) +
                           " bytes ocuparia cerca de " + std::to_string(estimativa >> 20) +
                           " MB na memória (limite " + std::to_string(limite >> 20) +
                           " MB): não foi lida");
  std::shared_ptr<JsonDocument> doc(new JsonDocument());
  JsonDocumentBuilder builder(*doc);
  Json::sax_parse(text.begin(), text.end(), &builder);
  builder.ResolveNumbers();
  return doc;
}

JsonNode JsonDocument::Root() const {
  return JsonNode(tree_, shared_from_this());
}

const std::string* JsonDocument::WrittenNumber(const Json& value) const {
  auto it = writtenNumbers_.find(&value);
  return it == writtenNumbers_.end() ? nullptr : &it->second;
}

const Json& JsonNode::Value() const {
  if (!value_) throw rtl::EConvertError("No JSON value");
  return *value_;
}

JsonNode JsonNode::operator[](std::string_view name) const {
  if (!value_ || !value_->is_object()) return {};
  auto it = value_->find(std::string(name));
  return it == value_->end() ? JsonNode() : Child(*it);
}

JsonNode JsonNode::operator[](std::size_t index) const {
  if (!value_ || !value_->is_array() || index >= value_->size()) return {};
  return Child((*value_)[index]);
}

std::size_t JsonNode::Count() const {
  return value_ && value_->is_structured() ? value_->size() : 0;
}

namespace {

// One step of a path: a member name or an element index.
struct PathStep {
  bool isIndex = false;
  std::string name;
  std::size_t index = 0;
};

[[noreturn]] void BadPath(std::string_view path) {
  throw rtl::EConvertError("Invalid JSON path '" + std::string(path) + "'");
}

// Reads "[n]", "['name']" or "[\"name\"]" starting at path[pos] == '['.
PathStep ReadBracket(std::string_view path, std::size_t& pos) {
  PathStep step;
  std::size_t close;
  char quote = pos + 1 < path.size() ? path[pos + 1] : '\0';
  if (quote == '\'' || quote == '"') {
    std::size_t end = path.find(quote, pos + 2);
    if (end == std::string_view::npos) BadPath(path);
    step.name = std::string(path.substr(pos + 2, end - pos - 2));
    close = end + 1;
  } else {
    close = path.find(']', pos);
    std::string_view digits = path.substr(pos + 1, close - pos - 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), step.index);
    if (close == std::string_view::npos || digits.empty() || ec != std::errc() ||
        end != digits.data() + digits.size())
      BadPath(path);
    step.isIndex = true;
  }
  if (close >= path.size() || path[close] != ']') BadPath(path);
  pos = close + 1;
  return step;
}

PathStep ReadName(std::string_view path, std::size_t& pos) {
  if (path[pos] == '.') ++pos;
  std::size_t end = path.find_first_of(".[", pos);
  if (end == std::string_view::npos) end = path.size();
  if (end == pos) BadPath(path);
  PathStep step;
  step.name = std::string(path.substr(pos, end - pos));
  pos = end;
  return step;
}

}  // namespace

JsonNode JsonNode::Find(std::string_view path) const {
  JsonNode node = *this;
  std::size_t pos = 0;
  while (pos < path.size() && !node.IsNil()) {
    PathStep step = path[pos] == '[' ? ReadBracket(path, pos) : ReadName(path, pos);
    node = step.isIndex ? node[step.index] : node[step.name];
  }
  return node;
}

std::string JsonNode::Text() const {
  const Json& v = Value();
  switch (v.type()) {
    case Json::value_t::string:
      return v.get<std::string>();
    case Json::value_t::null:
      return "";
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return v.dump();
    case Json::value_t::number_float: {
      const std::string* written = doc_ ? doc_->WrittenNumber(v) : nullptr;
      return written ? *written : v.dump();
    }
    default:
      throw rtl::EConvertError(std::string("A JSON ") + v.type_name() + " has no text value");
  }
}

}  // namespace integracao
