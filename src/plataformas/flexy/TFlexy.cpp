#include "plataformas/flexy/TFlexy.h"

#include <chrono>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/Exceptions.h"

namespace {
const char* const kPlataforma = "Flexy";
}  // namespace

// The class's own number format is set here and passed to every conversion it makes; the
// process's default format stays as it was.
TFlexy::TFlexy() : ConectorRest(kPlataforma), FFormato(flexy::FormatoFlexy()) {
  UmDumpPorDia();
}

TFlexy::~TFlexy() {
  try {
    if (FCDSMVA) FCDSMVA->Close();
    if (CDSProTabPre) CDSProTabPre->Close();
    FLstClientes.Clear();
  } catch (...) {
    // A destructor frees without raising.
  }
}

plataformas::ConfiguracaoRest TFlexy::Rest() const {
  plataformas::ConfiguracaoRest configuracao = ConfiguracaoPadrao(nullptr);
  configuracao.pausa = std::chrono::milliseconds(800);
  configuracao.tokenNome = "token";
  configuracao.tokenValor = FSenha;
  return configuracao;
}

void TFlexy::ExecutaRequisicao(net::HttpMethod metodo, const plataformas::Recurso& recurso,
                               const net::Json* corpo) {
  if (!FREST) throw rtl::Exception("Sessão HTTP não criada");
  FREST->Executa(metodo, recurso, corpo);
}

bool TFlexy::StatusRetorno(int status) const {
  return FREST && FREST->StatusRetorno(status);
}

std::string TFlexy::ConteudoRetorno() const {
  return FREST ? FREST->ConteudoRetorno() : "";
}

void TFlexy::Feito(const std::string& chave, const std::string& evento,
                   const std::string& descricao) {
  Sucesso("", chave, evento, plataformas::Mascara(descricao, FSenha));
}

void TFlexy::Falha(const std::string& chave, const std::string& evento,
                   const std::string& descricao) {
  GravaLogIntegracao(chave, kPlataforma, evento, plataformas::Mascara(descricao, FSenha), 1);
}

// Orders carry a PEDIDO4 summary; without a product export the store's customers keep their
// history and items follow the ERP's prices, with one the order's own price table.
RegrasGravacao TFlexy::Regras() const {
  RegrasGravacao r;
  r.pedido4 = true;
  r.historicoCliente = !FbExpProdutos && !FbExpCoresTamanhos;
  if (FbExpProdutos && !FbExpCoresTamanhos) r.preco = RegrasGravacao::PrecoItem::TabelaDoPedido;
  return r;
}

// An "error" member (an invalid token is answered {"error": "..."}).
std::optional<std::string> TFlexy::ErroNoCorpo(const integracao::JsonNode& raiz) const {
  return plataformas::MembroDeErro(raiz, {"error", "errors"});
}
