#pragma once
// The ERP look-ups of one order import asked once each: the item a store key names (found
// or not) and whether a carrier exists hold for every order of the import, since nothing
// in it creates items or carriers. Only while an import runs (Importacao): outside it every
// look-up goes to the ERP, so a pass never sees what an earlier one found. A look-up that
// raises is not kept.
#include <functional>
#include <string>
#include <unordered_map>

namespace plataformas {

struct ItemErp {
  bool existe = false;
  std::string codigo, cor, tam;
};

class ConsultasDaImportacao {
 public:
  // Keeps the answers from its construction to its end, then forgets them.
  class Importacao {
   public:
    explicit Importacao(ConsultasDaImportacao& c) : c_(c) { c_.ativa_ = true; }
    ~Importacao() {
      c_.ativa_ = false;
      c_.respostas_.clear();
    }
    Importacao(const Importacao&) = delete;
    Importacao& operator=(const Importacao&) = delete;

   private:
    ConsultasDaImportacao& c_;
  };

  // The answer of `busca` for `chave` (the kind of look-up and its key), asked once per
  // import.
  ItemErp Consulta(const std::string& chave, const std::function<ItemErp()>& busca);

 private:
  bool ativa_ = false;
  std::unordered_map<std::string, ItemErp> respostas_;
};

}  // namespace plataformas
