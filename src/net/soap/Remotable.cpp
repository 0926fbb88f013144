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

void TRemotable::SetDestroyObserver(DestroyObserver o) { destroyObserver.store(o); }

void TRemotable::ReleaseOwned() {
  for (const MemberInfo& m : type_->members) {
    if (m.kind != MemberKind::Array || !m.array->element) continue;
    void* arr = m.value(*this);
    const std::size_t n = m.array->size(arr);
    for (std::size_t i = 0; i < n; ++i) m.array->takeAt(arr, i).reset();
    m.array->clear(arr);
  }
  for (const MemberInfo& m : type_->members)
    if (m.kind == MemberKind::Record) m.record->slotTake(m.value(*this)).reset();
}

}  // namespace soap
