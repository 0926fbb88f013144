/*
 * Keeps one entry per type description, keyed by its address. The Register* calls write under a
 * unique lock, while Find, FindClass and CountUnit read under a shared lock. Class and array
 * registrations create entries; member names and serialization options only attach to an entry
 * that already exists. A binding must therefore register a type before its members and options,
 * which RegisterAll does by running a table of steps in order. Record classes are also listed in
 * classOrder_, so FindClass answers with the earliest registered record that matches.
 */
#include "net/soap/TypeRegistry.h"

#include <mutex>

namespace soap {

namespace {

// Trims only spaces, not tabs or line breaks; an all-space text becomes empty.
std::string_view Strip(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

MemberOptions MemberOptions::Parse(std::string_view text) {
  MemberOptions o;
  text = Strip(text);
  if (text.empty() || text.front() != '[') {
    o.extName = std::string(text);
    return o;
  }
  // Drops the first and last characters as the brackets: [ExtName="a", ArrayItemName="b"] leaves
  // ExtName="a", ArrayItemName="b".
  text = text.substr(1, text.size() >= 2 ? text.size() - 2 : 0);
  // Each round reads key="value" and then skips past the next comma. From the example above,
  // ExtName gets a; the rest is ArrayItemName="b", whose key loses its leading space in Strip.
  // Unknown keys are read and ignored. A missing = or quote ends the loop and keeps what was read
  // so far.
  while (!text.empty()) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) break;
    const std::string_view key = Strip(text.substr(0, eq));
    const auto open = text.find('"', eq);
    const auto close = open == std::string_view::npos ? open : text.find('"', open + 1);
    if (close == std::string_view::npos) break;
    const std::string value(text.substr(open + 1, close - open - 1));
    if (key == "ExtName") o.extName = value;
    if (key == "ArrayItemName") o.arrayItemName = value;
    text = text.substr(close + 1);
    const auto comma = text.find(',');
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return o;
}

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::Register(const void* key, Slot s) {
  std::unique_lock guard(lock_);
  // Read before s is moved into the map. Only a newly inserted record is appended, so a repeated
  // registration changes neither the entry nor the order FindClass scans.
  const RecordType* record = s.record;
  if (entries_.try_emplace(key, std::move(s)).second && record) classOrder_.push_back(record);
}

void TypeRegistry::RegisterXSClass(const RecordType& t, std::string_view ns,
                                   std::string_view xmlName, std::string_view extName, bool scalar,
                                   MultiRef multiRef) {
  TypeEntry e{
      std::string(ns), std::string(xmlName), std::string(extName), scalar, multiRef, {}, {}};
  Register(&t, Slot{std::move(e), t.unit, &t});
}

void TypeRegistry::RegisterXSInfo(const ArrayType& t, std::string_view ns, std::string_view xmlName,
                                  std::string_view extName) {
  TypeEntry e{std::string(ns),
              std::string(xmlName),
              std::string(extName),
              false,
              MultiRef::Default,
              {},
              {}};
  Register(&t, Slot{std::move(e), t.unit, nullptr});
}

// Takes no lock, because every caller already holds the unique lock.
TypeEntry* TypeRegistry::Entry(const void* key) {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.entry;
}

void TypeRegistry::RegisterExternalPropName(const RecordType& t, std::string_view member,
                                            std::string_view optionsText) {
  std::unique_lock guard(lock_);
  if (TypeEntry* e = Entry(&t))
    e->members.try_emplace(std::string(member), MemberOptions::Parse(optionsText));
}

void TypeRegistry::RegisterSerializeOptions(const RecordType& t, SerializationOptions o) {
  std::unique_lock guard(lock_);
  if (TypeEntry* e = Entry(&t)) e->options = o;
}

void TypeRegistry::RegisterSerializeOptions(const ArrayType& t, SerializationOptions o) {
  std::unique_lock guard(lock_);
  if (TypeEntry* e = Entry(&t)) e->options = o;
}

// The pointer stays usable after the shared lock is released, because map nodes keep their address
// while other entries are inserted.
const TypeEntry* TypeRegistry::FindKey(const void* key) const {
  std::shared_lock guard(lock_);
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second.entry;
}

const TypeEntry* TypeRegistry::Find(const RecordType& t) const {
  return FindKey(&t);
}
const TypeEntry* TypeRegistry::Find(const ArrayType& t) const {
  return FindKey(&t);
}

const RecordType* TypeRegistry::FindClass(std::string_view ns, std::string_view typeName) const {
  std::shared_lock guard(lock_);
  for (const RecordType* t : classOrder_) {
    // at() cannot miss, because classOrder_ only receives records whose entry was just inserted.
    const TypeEntry& e = entries_.at(t).entry;
    if (e.ns == ns && e.TypeName() == typeName) return t;
  }
  return nullptr;
}

void TypeRegistry::RegisterAll(std::span<const TypeRegistration> steps) {
  using Step = TypeRegistration::Step;
  // Every Options step registers this same value; a step carries no options of its own.
  const SerializationOptions literal{true};
  for (const TypeRegistration& s : steps) {
    switch (s.step) {
      case Step::Class:
        RegisterXSClass(*s.record, s.ns, s.name, s.text);
        break;
      case Step::Array:
        RegisterXSInfo(*s.array, s.ns, s.name);
        break;
      case Step::Member:
        RegisterExternalPropName(*s.record, s.name, s.text);
        break;
      case Step::Options:
        if (s.record)
          RegisterSerializeOptions(*s.record, literal);
        else
          RegisterSerializeOptions(*s.array, literal);
        break;
    }
  }
}

TypeRegistry::Counts TypeRegistry::CountUnit(std::string_view unit) const {
  std::shared_lock guard(lock_);
  Counts c;
  for (const auto& [key, slot] : entries_) {
    // Units are compared by text, not by pointer.
    if (slot.unit != unit) continue;
    // A record entry carries a record pointer and an array entry a null one, so each entry is
    // counted as exactly one of the two.
    ++(slot.record ? c.classes : c.arrays);
    c.memberRegistrations += slot.entry.members.size();
    if (slot.entry.options.literalParam) ++c.withOptions;
  }
  return c;
}

}  // namespace soap
