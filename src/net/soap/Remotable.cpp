#include "net/soap/Remotable.h"

#include <atomic>

namespace soap {

namespace {
std::atomic<TRemotable::DestroyObserver> destroyObserver{nullptr};
}

bool RecordType::DerivesFrom(const RecordType& other) const {
  for (const RecordType* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

TRemotable::~TRemotable() {
  if (auto o = destroyObserver.load()) o(*this);
}

void TRemotable::SetDestroyObserver(DestroyObserver o) {
  destroyObserver.store(o);
}

void TRemotable::ReleaseOwned() {
  const auto& members = type_->members;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const MemberInfo& m = members[i];
    if (m.kind != MemberKind::Array || !m.array->element) continue;
    void* arr = type_->Value(*this, i);
    const std::size_t n = m.array->size(arr);
    for (std::size_t k = 0; k < n; ++k) m.array->takeAt(arr, k).reset();
    m.array->clear(arr);
  }
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].kind == MemberKind::Record)
      members[i].record->slotTake(type_->Value(*this, i)).reset();
}

std::size_t RecordArraySize(const void* a) {
  return static_cast<const RecordArrayBase*>(a)->size();
}
void RecordArrayClear(void* a) {
  static_cast<RecordArrayBase*>(a)->clear();
}
TRemotable* RecordArrayAt(const void* a, std::size_t i) {
  return static_cast<const RecordArrayBase*>(a)->Get(i);
}
void RecordArrayAppend(void* a, std::unique_ptr<TRemotable> v) {
  static_cast<RecordArrayBase*>(a)->Append(std::move(v));
}
std::unique_ptr<TRemotable> RecordArrayTake(void* a, std::size_t i) {
  return static_cast<RecordArrayBase*>(a)->Take(i);
}
std::size_t TextArraySize(const void* a) {
  return static_cast<const TextArray*>(a)->size();
}
void TextArrayClear(void* a) {
  static_cast<TextArray*>(a)->clear();
}
const std::string& TextArrayAt(const void* a, std::size_t i) {
  return (*static_cast<const TextArray*>(a))[i];
}
void TextArrayAppend(void* a, std::string v) {
  static_cast<TextArray*>(a)->push_back(std::move(v));
}

}  // namespace soap
