#pragma once
// Lists of named lines carrying one small object each: the ARQLOCAL map (TObjStr)
// and the default-value lists (TStrObj). Names compare without regard to case.
#include <string>
#include <utility>
#include <vector>

#include "rtl/Strings.h"

struct TObjStr {
  std::string sTabelaLocal;
};

struct TStrObj {
  std::string Value;
};

template <class T>
class TListaObjetos {
 public:
  void Add(std::string name, T obj) { items_.emplace_back(std::move(name), std::move(obj)); }
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Names(int i) const { return items_[i].first; }
  const T& Objects(int i) const { return items_[i].second; }
  T& Objects(int i) { return items_[i].second; }
  int IndexOf(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (rtl::SameText(items_[i].first, name)) return static_cast<int>(i);
    return -1;
  }
  const T* Find(const std::string& name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[i].second;
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::pair<std::string, T>> items_;
};

using TListaDadosPadrao = TListaObjetos<TStrObj>;
using TListaArqLocal = TListaObjetos<TObjStr>;

// One "column = value" line of a default-value section; a line without "=" adds nothing.
void AdicionaDadoPadrao(TListaDadosPadrao& lista, const std::string& linha);
