#pragma once
// Records a connector creates on the platform when a product first needs them (price
// lists, categories, brands): each name is offered to the platform once per pass. Names
// compare with accents folded and without regard to case.
#include <string>
#include <string_view>
#include <vector>

namespace plataformas {

class CriadosNaPassagem {
 public:
  bool Contem(std::string_view nome) const;
  void Marca(std::string_view nome);

 private:
  static std::string Chave(std::string_view nome);
  std::vector<std::string> chaves_;
};

// True when a refused creation says the record is already there.
bool JaExiste(std::string_view resposta);

}  // namespace plataformas
