/*
 * Turns reply XML back into records, arrays, scalars and variants. ReadRecord maps each member to
 * its external name from the type registry and fills attribute and content members straight from
 * the element. It then walks the children, dispatching through ReadValue to record, array, variant
 * or scalar reads. Every element read first passes Resolve, which follows href references through
 * an id index built lazily over the scope. A reference budget and the Level nesting guard bound
 * the work a reply can cause. The index, budget and depth live in the reader, so one instance
 * serves one reply.
 */
#include "net/soap/SoapReader.h"

#include "net/soap/SoapError.h"
#include "net/soap/XsdLexical.h"

namespace soap {

namespace {

struct MemberSlot {
  std::size_t index;
  std::string_view itemName;
};

// True only when there is at least one element child and every element child has this local name;
// an element without element children gives false, so it is never taken for a list or map.
bool AllChildrenAre(pugi::xml_node el, std::string_view local) {
  bool any = false;
  for (pugi::xml_node c : el.children()) {
    if (c.type() != pugi::node_element) continue;
    if (LocalName(c.name()) != local) return false;
    any = true;
  }
  return any;
}

}  // namespace

SoapReader::SoapReader(pugi::xml_node scope, Encoding encoding, const TypeRegistry& registry)
    : scope_(scope), encoding_(encoding), registry_(registry) {}

// The destructor lowers depth_ again, so the count unwinds even when a nested read throws; on
// overflow the constructor undoes its own increment, since no destructor runs for a Level that
// failed to construct.
SoapReader::Level::Level(SoapReader& r) : r_(r) {
  if (++r_.depth_ > kMaxDepth) {
    --r_.depth_;
    throw SoapError("The reply is nested too deeply");
  }
}

// Only an href of '#' followed by at least one character is a reference; any other element comes
// back unchanged.
pugi::xml_node SoapReader::Resolve(pugi::xml_node el) {
  const std::string_view href = el.attribute("href").value();
  if (href.size() < 2 || href.front() != '#') return el;
  // Built once per reader, on the first reference, over every element with an id under scope_; for
  // a repeated id, emplace keeps the first one found.
  if (!indexed_) {
    for (pugi::xpath_node n : scope_.select_nodes("//*[@id]"))
      ids_.emplace(n.node().attribute("id").value(), n.node());
    // A reply whose values are each referenced once follows fewer references than it
    // has elements.
    referencesLeft_ = scope_.select_nodes("//*").size();
    indexed_ = true;
  }
  // The budget is the number of elements under scope_. A self-reference or a chain where each
  // level points twice to the next soon exhausts it. A value shared by a few references in a
  // larger reply still passes.
  if (referencesLeft_ == 0) throw SoapError("The reply has references that multiply or loop");
  --referencesLeft_;
  auto it = ids_.find(href.substr(1));
  if (it == ids_.end()) throw SoapError("Reference " + std::string(href) + " not found");
  return it->second;
}

// The record's class must be registered, since the registration supplies each member's external
// and item names; members without options keep their declared names.
void SoapReader::ReadRecord(pugi::xml_node el, TRemotable& r) {
  Level level(*this);
  el = Resolve(el);
  const TypeEntry* owner = registry_.Find(r.Type());
  if (!owner) throw SoapError("Type " + std::string(r.Type().name) + " is not registered");
  const RecordType& type = r.Type();
  std::map<std::string_view, MemberSlot, std::less<>> byName;
  for (std::size_t i = 0; i < type.members.size(); ++i) {
    const MemberInfo& m = type.members[i];
    auto reg = owner->members.find(m.name);
    const MemberOptions* o = reg == owner->members.end() ? nullptr : &reg->second;
    const std::string_view name = o && !o->extName.empty() ? o->extName : m.name;
    const std::string_view item =
        o && !o->arrayItemName.empty() ? std::string_view(o->arrayItemName) : kDefaultItemName;
    // Element members go into a name map for the child pass below; attribute and content members
    // are read here from el itself.
    if (m.form == MemberForm::Element) {
      byName.emplace(name, MemberSlot{i, item});
      continue;
    }
    const pugi::xml_attribute a = el.attribute(std::string(name).c_str());
    // A missing attribute leaves the member and its flag untouched. A Content member is always
    // read, from el's text, so an optional one is always marked specified.
    if (m.form == MemberForm::Attribute && !a) continue;
    ReadText(m.form == MemberForm::Content ? TextOf(el) : std::string(a.value()), m.kind,
             type.Value(r, i));
    if (m.optional) *type.Specified(r, i) = true;
  }
  // Children are matched by local name, in any order, and unmatched ones are skipped. An unbounded
  // member takes one array item per matching child, so repeated elements build one array.
  for (pugi::xml_node c : el.children()) {
    if (c.type() != pugi::node_element) continue;
    auto it = byName.find(LocalName(c.name()));
    if (it == byName.end()) continue;
    const std::size_t i = it->second.index;
    const MemberInfo& m = type.members[i];
    void* value = type.Value(r, i);
    if (m.unbounded)
      ReadItem(c, *m.array, value);
    else
      ReadValue(c, PartInfo{m.name, m.kind, m.record, m.array}, value, it->second.itemName);
    // The flag is set whenever the element is present, even when it is nil, so a nil record child
    // reads as specified with a null value.
    if (m.optional) *type.Specified(r, i) = true;
  }
}

void SoapReader::ReadValue(pugi::xml_node el, const PartInfo& part, void* target,
                           std::string_view itemName) {
  el = Resolve(el);
  switch (part.kind) {
    case MemberKind::Record:
      ReadRecordValue(el, *part.record, target);
      break;
    case MemberKind::Array:
      ReadItems(el, *part.array, target, itemName);
      break;
    case MemberKind::Variant:
      *static_cast<Variant*>(target) = ReadVariant(el);
      break;
    default:
      ReadScalar(el, part.kind, target);
  }
}

// A nil element is read as if its text were empty.
void SoapReader::ReadScalar(pugi::xml_node el, MemberKind kind, void* target) {
  ReadText(IsNil(el) ? std::string() : TextOf(el), kind, target);
}

// target must point to the C++ type matching kind; every kind other than the three numeric ones
// and Boolean, Text included, is stored as std::string.
void SoapReader::ReadText(const std::string& text, MemberKind kind, void* target) {
  switch (kind) {
    case MemberKind::Integer:
      *static_cast<int*>(target) = xsd::ParseInt(text);
      break;
    case MemberKind::Double:
      *static_cast<double*>(target) = xsd::ParseDouble(text);
      break;
    case MemberKind::Single:
      *static_cast<float*>(target) = xsd::ParseSingle(text);
      break;
    case MemberKind::Boolean:
      *static_cast<bool*>(target) = xsd::ParseBoolean(text);
      break;
    default:
      *static_cast<std::string*>(target) = text;
  }
}

// In literal encoding only children named itemName are items and the rest are skipped; in encoded
// style every element child is an item, whatever its name.
void SoapReader::ReadItems(pugi::xml_node el, const ArrayType& type, void* arr,
                           std::string_view itemName) {
  Level level(*this);
  for (pugi::xml_node c : el.children()) {
    if (c.type() != pugi::node_element) continue;
    if (encoding_ == Encoding::Literal && LocalName(c.name()) != itemName) continue;
    ReadItem(c, type, arr);
  }
}

// Text arrays take each item's text, empty for nil; record arrays store a null entry for a nil
// item, otherwise a new record of the class ChooseClass picks.
void SoapReader::ReadItem(pugi::xml_node item, const ArrayType& type, void* arr) {
  item = Resolve(item);
  if (!type.element) {
    std::string text;
    ReadScalar(item, MemberKind::Text, &text);
    type.appendText(arr, std::move(text));
    return;
  }
  if (IsNil(item)) {
    type.appendRecord(arr, nullptr);
    return;
  }
  std::unique_ptr<TRemotable> r = ChooseClass(item, *type.element).create();
  ReadRecord(item, *r);
  type.appendRecord(arr, std::move(r));
}

// A nil element resets the slot to null, freeing any record it held. Otherwise the slot receives
// the new record only once it is fully read, so a read that throws leaves the slot as it was.
void SoapReader::ReadRecordValue(pugi::xml_node el, const RecordType& declared, void* slot) {
  if (IsNil(el)) {
    declared.slotPut(slot, nullptr);
    return;
  }
  std::unique_ptr<TRemotable> r = ChooseClass(el, declared).create();
  ReadRecord(el, *r);
  declared.slotPut(slot, std::move(r));
}

// xsi:type, under any prefix, may name a subclass. It is used only when registered under that
// namespace and local name and derived from the declared class; otherwise the declared class is
// read.
const RecordType& SoapReader::ChooseClass(pugi::xml_node el, const RecordType& declared) {
  const char* type = AttributeByLocalName(el, "type").value();
  if (!*type) return declared;
  const RecordType* named = registry_.FindClass(NamespaceOf(el, Prefix(type)), LocalName(type));
  return named && named->DerivesFrom(declared) ? *named : declared;
}

// Structure decides first. Items whose first one has a key make a map, items alone make a list,
// and other children make a map keyed by element name. A leaf is converted by the local name of
// its xsi:type: e.g. type xsd:int with text 2 gives a long, and a missing or unknown type keeps
// the text.
Variant SoapReader::ReadVariant(pugi::xml_node el) {
  Level level(*this);
  el = Resolve(el);
  if (IsNil(el)) return {};
  const std::string_view type = LocalName(AttributeByLocalName(el, "type").value());
  const bool hasChildren = static_cast<bool>(FirstElement(el));
  if (type == "Map" ||
      (hasChildren && AllChildrenAre(el, "item") && ChildByLocalName(FirstElement(el), "key"))) {
    Variant::Map map;
    for (pugi::xml_node item : el.children()) {
      if (item.type() != pugi::node_element) continue;
      // Keys are read as plain text after following any reference; a key's own type is not used.
      map.emplace_back(TextOf(Resolve(ChildByLocalName(item, "key"))),
                       ReadVariant(ChildByLocalName(item, "value")));
    }
    return map;
  }
  if (type == "Array" || (hasChildren && AllChildrenAre(el, "item"))) {
    Variant::List list;
    for (pugi::xml_node item : el.children())
      if (item.type() == pugi::node_element) list.push_back(ReadVariant(item));
    return list;
  }
  if (hasChildren) {
    Variant::Map map;
    for (pugi::xml_node c : el.children())
      if (c.type() == pugi::node_element)
        map.emplace_back(std::string(LocalName(c.name())), ReadVariant(c));
    return map;
  }
  const std::string text = TextOf(el);
  if (type == "boolean") return xsd::ParseBoolean(text);
  if (type == "int" || type == "long" || type == "short" || type == "byte" || type == "integer")
    return xsd::ParseLong(text);
  if (type == "double" || type == "float" || type == "decimal") return xsd::ParseDouble(text);
  return text;
}

}  // namespace soap
