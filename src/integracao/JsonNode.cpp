#include "integracao/JsonNode.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rtl/Exceptions.h"

namespace integracao {

// Builds the tree from the parser's events. The values of the containers still open wait
// on one stack; a container that closes takes its values into storage of exactly its
// size, so its members' addresses are final from then on and the written text of its
// fractional numbers is noted by address at once. A member name met again replaces the
// earlier value (the last one's text stays); in a wide object names are found through an
// ordered index, so no choice of names makes a reply with many members slow to parse.
class JsonDocumentBuilder final : public Json::json_sax_t {
 public:
  explicit JsonDocumentBuilder(JsonDocument& doc) : doc_(doc) {}

  bool null() override { return Add(nullptr); }
  bool boolean(bool v) override { return Add(v); }
  bool number_integer(number_integer_t v) override { return Add(v); }
  bool number_unsigned(number_unsigned_t v) override { return Add(v); }
  bool number_float(number_float_t v, const string_t& written) override {
    return Add(v, &written);
  }
  bool string(string_t& v) override { return Add(std::move(v)); }
  bool binary(binary_t& v) override { return Add(Json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return CloseObject(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return CloseArray(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception& ex) override {
    if (const auto* pe = dynamic_cast<const Json::parse_error*>(&ex)) throw *pe;
    throw ex;
  }

  static constexpr std::size_t kMaxDepth = 512;

 private:
  // Past this many members an object's names are found through an index.
  static constexpr std::size_t kMembrosSemIndice = 16;

  // An object's member positions, ordered by their names on the key stack.
  struct PorNome {
    const std::vector<std::string>* keys;
    std::size_t first;
    bool operator()(std::size_t a, std::size_t b) const {
      return (*keys)[first + a] < (*keys)[first + b];
    }
  };
  using Indice = std::set<std::size_t, PorNome>;

  struct Container {
    bool object;
    std::size_t firstValue, firstKey, firstNumber;
    std::string key;  // the container's own name in its parent object
    std::unique_ptr<Indice> index;
  };
  struct Number {
    std::size_t value;  // its place on the stack
    std::string written;
  };

  bool Add(Json value, const std::string* written = nullptr) {
    if (open_.empty()) {
      doc_.tree_ = std::move(value);
      if (written) doc_.writtenNumbers_[&doc_.tree_] = *written;
      return true;
    }
    const std::size_t place = Place(std::move(value));
    if (written) numbers_.push_back({place, *written});
    return true;
  }

  // The stack place of the value just given to the innermost open container.
  std::size_t Place(Json value) {
    Container& top = open_.back();
    if (top.object) {
      keys_.push_back(std::move(key_));
      const std::size_t membro = Find(top);
      if (membro != keys_.size() - 1 - top.firstKey) {
        keys_.pop_back();
        values_[top.firstValue + membro] = std::move(value);
        return top.firstValue + membro;
      }
    }
    values_.push_back(std::move(value));
    return values_.size() - 1;
  }

  // The member named as the last name on the key stack: an earlier one of the same name,
  // or that last one itself.
  std::size_t Find(Container& top) {
    const std::size_t ultimo = keys_.size() - 1 - top.firstKey;
    if (!top.index && ultimo < kMembrosSemIndice) {
      for (std::size_t k = top.firstKey; k < keys_.size() - 1; ++k)
        if (keys_[k] == keys_.back()) return k - top.firstKey;
      return ultimo;
    }
    if (!top.index) {
      const PorNome porNome{&keys_, top.firstKey};
      top.index = std::make_unique<Indice>(porNome);
      for (std::size_t k = 0; k < ultimo; ++k) top.index->insert(k);
    }
    return *top.index->insert(ultimo).first;
  }

  bool Open(bool object) {
    if (open_.size() >= kMaxDepth)
      throw Json::parse_error::create(101, 0, "JSON nested too deeply", nullptr);
    open_.push_back({object, values_.size(), keys_.size(), numbers_.size(),
                     open_.empty() ? std::string() : std::move(key_), nullptr});
    return true;
  }

  bool CloseArray() {
    const Container& top = open_.back();
    Json array = Json::array();
    auto& elements = array.get_ref<Json::array_t&>();
    elements.reserve(values_.size() - top.firstValue);
    for (std::size_t i = top.firstValue; i < values_.size(); ++i)
      elements.push_back(std::move(values_[i]));
    NoteNumbers(top, [&](std::size_t i) { return &elements[i]; });
    return Close(std::move(array));
  }

  bool CloseObject() {
    const Container& top = open_.back();
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(values_.size() - top.firstValue);
    for (std::size_t i = top.firstValue, k = top.firstKey; i < values_.size(); ++i, ++k)
      members.emplace_back(std::move(keys_[k]), std::move(values_[i]));
    NoteNumbers(top, [&](std::size_t i) { return &(members.begin() + static_cast<std::ptrdiff_t>(i))->second; });
    return Close(std::move(object));
  }

  // The numbers of the closing container, by their final address; of a name given twice
  // the later text stays, and none is kept where a value of another kind replaced it.
  template <typename Endereco>
  void NoteNumbers(const Container& top, Endereco endereco) {
    for (std::size_t n = top.firstNumber; n < numbers_.size(); ++n) {
      const Json* node = endereco(numbers_[n].value - top.firstValue);
      if (node->is_number_float()) doc_.writtenNumbers_[node] = std::move(numbers_[n].written);
    }
  }

  bool Close(Json container) {
    Container& top = open_.back();
    values_.resize(top.firstValue);
    keys_.resize(top.firstKey);
    numbers_.resize(top.firstNumber);
    key_ = std::move(top.key);
    open_.pop_back();
    return Add(std::move(container));
  }

  JsonDocument& doc_;
  std::vector<Container> open_;
  std::vector<Json> values_;
  std::vector<std::string> keys_;
  std::vector<Number> numbers_;
  std::string key_;  // the name of the member about to be given
};

namespace {

// The end of the number written from text[i], and whether the parser reads it as a double,
// whose written text is then kept: a fraction, an exponent, or an integer past 64 bits.
std::size_t FimDoNumero(std::string_view text, std::size_t i, bool& guardado) {
  const std::size_t inicio = i;
  bool inteiro = true;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' || c == 'e' || c == 'E')
      inteiro = false;
    else if ((c < '0' || c > '9') && c != '-' && c != '+')
      break;
  }
  guardado = !inteiro;
  if (inteiro && i - inicio >= 19) {  // 19 digits and more may not fit
    const char *primeiro = text.data() + inicio, *fim = text.data() + i;
    std::int64_t comSinal = 0;
    std::uint64_t semSinal = 0;
    const auto lido = *primeiro == '-' ? std::from_chars(primeiro, fim, comSinal)
                                       : std::from_chars(primeiro, fim, semSinal);
    guardado = lido.ec != std::errc() || lido.ptr != fim;
  }
  return i;
}

}  // namespace

std::size_t JsonDocument::EstimaMemoria(std::string_view text) {
  // Every value is one Json; a member adds its key's string beside it; a container adds
  // its vector's header and allocation; a string longer than the short string buffer is
  // stored on the heap at about its written length; the written text of a number read as
  // a double (a fraction, an exponent, an integer past 64 bits) is noted while parsing and
  // kept in a map.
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
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          bool guardado = false;
          i = FimDoNumero(text, i, guardado) - 1;
          if (guardado) ++fracoes;
        }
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
  return doc;
}

JsonNode LeJson(std::string_view text) {
  if (text.empty()) return {};
  try {
    return JsonDocument::Parse(text)->Root();
  } catch (const Json::exception&) {
    return {};
  }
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
