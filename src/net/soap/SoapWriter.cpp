/*
 * Serializes remotable records, arrays, scalars and variants into a pugixml tree, in either
 * literal or SOAP-encoded style, using each class's member descriptions and the options registered
 * for it. WriteValue creates the element and picks the path by kind. Records recurse through
 * WriteRecord and WriteMember, arrays through WriteItems, and variants through a visitor. Every
 * namespace prefix comes from Qualify, which declares it once on the root node and caches it in
 * prefixes_, so a writer must be used with the same root for the whole tree. Unregistered types
 * and records that do not derive from the declared class raise SoapError.
 */
#include "net/soap/SoapWriter.h"

#include <cstdint>
#include <sstream>

#include "net/soap/SoapError.h"
#include "net/soap/XmlNames.h"
#include "net/soap/XmlText.h"
#include "net/soap/XsdLexical.h"

namespace soap {

namespace {

// Namespace of the Map type that variant maps are tagged with.
constexpr std::string_view kApacheNs = "http://xml.apache.org/xml-soap";

// Kinds not listed here, such as Text, fall back to "string".
std::string_view XsdTypeOf(MemberKind kind) {
  switch (kind) {
    case MemberKind::Integer:
      return "int";
    case MemberKind::Double:
      return "double";
    case MemberKind::Single:
      return "float";
    case MemberKind::Boolean:
      return "boolean";
    default:
      return "string";
  }
}

// The XML Schema lexical form of a scalar field.
std::string Lexical(MemberKind kind, const void* value) {
  // value must point to the C++ type matching kind; any other kind is read as a std::string.
  switch (kind) {
    case MemberKind::Integer:
      return xsd::FormatInt(*static_cast<const int*>(value));
    case MemberKind::Double:
      return xsd::FormatDouble(*static_cast<const double*>(value));
    case MemberKind::Single:
      return xsd::FormatSingle(*static_cast<const float*>(value));
    case MemberKind::Boolean:
      return xsd::FormatBoolean(*static_cast<const bool*>(value));
    default:
      return XmlText(*static_cast<const std::string*>(value));
  }
}

}  // namespace

SoapWriter::SoapWriter(pugi::xml_node root, Encoding encoding, const TypeRegistry& registry)
    : root_(root), encoding_(encoding), registry_(registry) {}

// Well-known namespaces get fixed prefixes, and every other one gets the next numbered prefix. For
// example, the first unknown namespace becomes "ns1" and the second "ns2". The counter moves only
// on a cache miss, so asking for the same namespace again returns the cached prefix.
std::string SoapWriter::Qualify(std::string_view ns, std::string_view local) {
  auto it = prefixes_.find(ns);
  if (it == prefixes_.end()) {
    static const std::map<std::string_view, std::string_view> known = {
        {kEnvelopeNs, "SOAP-ENV"}, {kEncodingNs, "SOAP-ENC"}, {kXsdNs, "xsd"}, {kXsiNs, "xsi"}};
    auto k = known.find(ns);
    std::string prefix =
        k != known.end() ? std::string(k->second) : "ns" + std::to_string(++namedPrefixes_);
    // Declared once on the root, unless the root already declares it (the envelope's own).
    const std::string attribute = "xmlns:" + prefix;
    if (!root_.attribute(attribute.c_str()))
      root_.append_attribute(attribute.c_str()) = std::string(ns).c_str();
    it = prefixes_.emplace(std::string(ns), prefix).first;
  }
  return it->second + ":" + std::string(local);
}

// Throws SoapError for a class missing from the registry instead of returning null.
const TypeEntry& SoapWriter::Entry(const RecordType& t) {
  const TypeEntry* e = registry_.Find(t);
  if (!e) throw SoapError("Type " + std::string(t.name) + " is not registered");
  return *e;
}

std::string SoapWriter::TypeName(const RecordType& t) {
  const TypeEntry& e = Entry(t);
  return Qualify(e.ns, e.TypeName());
}

// Same lookup and error as Entry, but for an array type.
std::string SoapWriter::TypeName(const ArrayType& t) {
  const TypeEntry* e = registry_.Find(t);
  if (!e) throw SoapError("Type " + std::string(t.name) + " is not registered");
  return Qualify(e->ns, e->TypeName());
}

void SoapWriter::SetType(pugi::xml_node el, std::string_view qualifiedType) {
  // Called only for its side effect of declaring the xsi prefix on the root; the attribute name
  // below relies on that prefix being "xsi".
  Qualify(kXsiNs, "type");
  el.append_attribute("xsi:type") = std::string(qualifiedType).c_str();
}

void SoapWriter::SetNil(pugi::xml_node el) {
  Qualify(kXsiNs, "nil");
  el.append_attribute("xsi:nil") = "true";
}

void SoapWriter::WriteRecord(pugi::xml_node el, const TRemotable& r) {
  // The registration is looked up once, and each member's renaming options are then found in it by
  // name.
  const TypeEntry& owner = Entry(r.Type());
  for (std::size_t i = 0; i < r.Type().members.size(); ++i) WriteMember(el, r, i, owner);
}

void SoapWriter::WriteMember(pugi::xml_node el, const TRemotable& r, std::size_t i,
                             const TypeEntry& owner) {
  auto& self = const_cast<TRemotable&>(r);  // the field function serves reader and writer
  const MemberInfo& m = r.Type().members[i];
  // An optional member whose Specified flag is false writes nothing, not even an empty element.
  if (m.optional && !*r.Type().Specified(self, i)) return;
  auto reg = owner.members.find(m.name);
  const MemberOptions* o = reg == owner.members.end() ? nullptr : &reg->second;
  // A registered extName replaces the declared member name, and arrayItemName replaces the default
  // item element name.
  const std::string_view name = o && !o->extName.empty() ? o->extName : m.name;
  const std::string_view item =
      o && !o->arrayItemName.empty() ? std::string_view(o->arrayItemName) : kDefaultItemName;
  const void* value = r.Type().Value(self, i);
  // Attribute and content members land on el itself. Unbounded members repeat as sibling elements
  // named after the member, with no wrapping element.
  if (m.form != MemberForm::Element) return WriteText(el, m, name, value);
  if (m.unbounded) return WriteItems(el, *m.array, value, name);
  // The field holds a slot rather than the record; slotGet gives the TRemotable pointer that
  // WriteValue expects, which may be null.
  if (m.kind == MemberKind::Record) value = m.record->slotGet(value);
  WriteValue(el, PartInfo{name, m.kind, m.record, m.array}, value, item);
}

void SoapWriter::WriteText(pugi::xml_node el, const MemberInfo& m, std::string_view name,
                           const void* value) {
  const std::string text = Lexical(m.kind, value);
  // An attribute is written even when its text is empty, but empty content adds no text node.
  if (m.form == MemberForm::Attribute)
    el.append_attribute(std::string(name).c_str()) = text.c_str();
  else if (!text.empty())
    el.append_child(pugi::node_pcdata).set_value(text.c_str());
}

void SoapWriter::WriteValue(pugi::xml_node parent, const PartInfo& part, const void* value,
                            std::string_view itemName) {
  pugi::xml_node el = parent.append_child(std::string(part.name).c_str());
  switch (part.kind) {
    case MemberKind::Record:
      WriteRecordValue(el, *part.record, static_cast<const TRemotable*>(value));
      break;
    case MemberKind::Array:
      WriteArrayValue(el, *part.array, value, itemName);
      break;
    case MemberKind::Variant:
      WriteVariant(el, *static_cast<const Variant*>(value));
      break;
    default:
      WriteScalar(el, part.kind, value);
  }
}

void SoapWriter::WriteScalar(pugi::xml_node el, MemberKind kind, const void* value) {
  // Only encoded style tags scalars with their xsd type.
  if (encoding_ == Encoding::Encoded) SetType(el, Qualify(kXsdNs, XsdTypeOf(kind)));
  const std::string text = Lexical(kind, value);
  if (!text.empty()) el.append_child(pugi::node_pcdata).set_value(text.c_str());
}

void SoapWriter::WriteRecordValue(pugi::xml_node el, const RecordType& declared,
                                  const TRemotable* r) {
  // A missing record becomes xsi:nil="true" in both styles.
  if (!r) {
    SetNil(el);
    return;
  }
  // A subclass may stand in for the declared class, but any other class is rejected.
  if (!r->Type().DerivesFrom(declared))
    throw SoapError("A " + std::string(r->Type().name) + " cannot stand for a " +
                    std::string(declared.name));
  // The tag uses the runtime class, so a reader can tell a subclass from the declared one.
  if (encoding_ == Encoding::Encoded) SetType(el, TypeName(r->Type()));
  WriteRecord(el, *r);
}

void SoapWriter::WriteArrayValue(pugi::xml_node el, const ArrayType& type, const void* arr,
                                 std::string_view itemName) {
  // Encoded arrays ignore the caller's item name and use "item". For example, three records of a
  // type registered as Foo in a new namespace give arrayType "ns1:Foo[3]", and text arrays give
  // "xsd:string[n]".
  if (encoding_ == Encoding::Encoded) {
    const std::string element = type.element ? TypeName(*type.element) : Qualify(kXsdNs, "string");
    SetType(el, Qualify(kEncodingNs, "Array"));
    const std::string arrayType = element + "[" + std::to_string(type.size(arr)) + "]";
    el.append_attribute(Qualify(kEncodingNs, "arrayType").c_str()) = arrayType.c_str();
    itemName = "item";
  }
  WriteItems(el, type, arr, itemName);
}

void SoapWriter::WriteItems(pugi::xml_node el, const ArrayType& type, const void* arr,
                            std::string_view itemName) {
  const std::size_t n = type.size(arr);
  for (std::size_t i = 0; i < n; ++i) {
    pugi::xml_node item = el.append_child(std::string(itemName).c_str());
    // Arrays hold either records, each of which may be nil, or plain strings.
    if (type.element)
      WriteRecordValue(item, *type.element, type.recordAt(arr, i));
    else
      WriteScalar(item, MemberKind::Text, &type.textAt(arr, i));
  }
}

void SoapWriter::WriteVariant(pugi::xml_node el, const Variant& v) {
  struct Visitor {
    SoapWriter& w;
    pugi::xml_node el;
    void operator()(std::monostate) { w.SetNil(el); }
    void operator()(bool b) { Scalar("boolean", xsd::FormatBoolean(b)); }
    void operator()(long long i) {
      // Values outside the 32-bit range are tagged as long, so 3000000000 is written as xsd:long
      // and 42 as xsd:int.
      const bool fits = i >= INT32_MIN && i <= INT32_MAX;
      Scalar(fits ? "int" : "long", std::to_string(i));
    }
    void operator()(double d) { Scalar("double", xsd::FormatDouble(d)); }
    void operator()(const std::string& s) { Scalar("string", XmlText(s)); }
    // Variants carry xsi:type in both styles, because their type cannot be known from the schema.
    void operator()(const Variant::List& list) {
      w.SetType(el, w.Qualify(kEncodingNs, "Array"));
      const std::string at = w.Qualify(kXsdNs, "anyType") + "[" + std::to_string(list.size()) + "]";
      el.append_attribute(w.Qualify(kEncodingNs, "arrayType").c_str()) = at.c_str();
      for (const Variant& item : list) w.WriteVariant(el.append_child("item"), item);
    }
    void operator()(const Variant::Map& map) {
      // Each entry becomes an item holding a key and a value, and both are written as variants.
      w.SetType(el, w.Qualify(kApacheNs, "Map"));
      for (const auto& [key, value] : map) {
        pugi::xml_node item = el.append_child("item");
        w.WriteVariant(item.append_child("key"), Variant(key));
        w.WriteVariant(item.append_child("value"), value);
      }
    }
    void Scalar(std::string_view type, const std::string& text) {
      w.SetType(el, w.Qualify(kXsdNs, type));
      if (!text.empty()) el.append_child(pugi::node_pcdata).set_value(text.c_str());
    }
  };
  std::visit(Visitor{*this, el}, v.Get());
}

// Uses a throwaway document whose element serves as the prefix root, literal style and the default
// registry. format_raw prints everything on one line with no indentation.
std::string RecordXml(const TRemotable& r, std::string_view element) {
  pugi::xml_document doc;
  pugi::xml_node out = doc.append_child(std::string(element).c_str());
  SoapWriter(out, Encoding::Literal).WriteRecord(out, r);
  std::ostringstream s;
  out.print(s, "", pugi::format_raw);
  return s.str();
}

}  // namespace soap
