#pragma once
// Shared pieces of the desktop tests: the Qt application on the offscreen platform, a
// recorder of the components' messages, and a small client dataset of products.
#include <QString>
#include <memory>
#include <vector>

#include "jovlib/data/ClientDataSet.h"
#include "jovlib/desktop/Mensagens.h"

namespace desktop::teste {

// The application exists (the test program's main makes it, offscreen unless a platform
// is set).
void GaranteAplicacao();

// Records every message instead of showing it; answers questions with `resposta`.
class GravadorMensagens {
 public:
  explicit GravadorMensagens(bool resposta = false);
  ~GravadorMensagens();
  std::vector<Mensagem> Mensagens;
  QString Ultima() const { return Mensagens.empty() ? QString() : Mensagens.back().Texto; }
};

// CODIGO (String 10), DESCRICAO (String 40), PRECO (Float), CADASTRO (Date),
// ATIVO (String 1, "S" or "N"), OBS (Memo): five products.
std::unique_ptr<data::ClientDataSet> Produtos();

}  // namespace desktop::teste
