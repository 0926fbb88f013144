// Transport (two credential headers), the error text of a reply and the order list.
#include "plataformas/adsomos/TADSomos.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::SessaoRest;

TADSomos::TADSomos() : ConectorRest("Adsomos") {}

TADSomos::~TADSomos() = default;

plataformas::ConfiguracaoRest TADSomos::Rest() const {
  return ConfiguracaoPadrao(std::make_shared<net::HeaderTokenAuthenticator>(
      net::NameValueList{{"X-Api-Auth-User", FUsuario}, {"X-Api-Auth-Secret", FSenha}}));
}

RegrasGravacao TADSomos::Regras() const {
  RegrasGravacao r;
  r.reservas = true;
  return r;
}

// No login: the credentials go with every request.
bool TADSomos::ConectaEndereco() {
  return true;
}

// The "message" member of a reply, its brackets, braces and quotes taken out and its
// colons made blanks; the whole reply when it has none.
std::optional<std::string> TADSomos::MensagemRetorno(const SessaoRest& sessao) {
  const std::string& corpo = sessao.ConteudoRetorno();
  if (corpo.find("\"message\":") == std::string::npos) return corpo;
  const JsonNode mensagem = sessao.JsonRetorno()["message"];
  if (mensagem.IsNil()) return corpo;
  std::string texto;
  for (char c : mensagem.Value().dump()) {
    if (c == '[' || c == ']' || c == '{' || c == '}' || c == '"') continue;
    texto += c == ':' ? ' ' : c;
  }
  return texto;
}

// Every page of 50 from ten days before the last pass; a failing first page fails the step.
bool TADSomos::BuscaDados() {
  FPedidosLidos.clear();
  const Falha falha{.evento = "Busca de Pedidos",
                    .descricao = "Nao foi possivel buscar os pedidos na API."};
  try {
    SessaoRest sessao(Rest());
    plataformas::Recurso busca("/orders");
    busca.Consulta("date_from", rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10)));
    if (!rtl::Trim(FStatusPed).empty()) busca.Consulta("order_status_id", FStatusPed);
    plataformas::PaginacaoOffset paginas(busca, kPedidosPorPagina, "offset", "limit");
    return LePaginas(
        sessao, paginas, [](const JsonNode& raiz) { return raiz; }, falha, FPedidosLidos);
  } catch (const std::exception& e) {
    GravaLogIntegracao("", Plataforma(), falha.evento, falha.descricao + " Excecao: " + e.what(),
                       1);
    return false;
  }
}

bool TADSomos::CarregaCDS() {
  return ImportaPedidosLidos(FPedidosLidos, FSessaoPedidos, Rest());
}

std::string TADSomos::ChavePedido(const JsonNode& pedido) const {
  return "EC_" + LeCampoJSON(pedido, "order_id", true);
}

void TADSomos::FalhaPedido(const plataformas::ItemLido& pedido, const std::string&,
                           const std::string& motivo) {
  GravaFalhaUmaVez(LeCampoJSON(pedido.no, "order_id", true), Plataforma(), "Importacao de Pedidos",
                   "Nao foi possivel importar o pedido da API. Excecao: " + motivo);
}

// An "error" member (the list answers {"error": "Token invalido"} with 200).
std::optional<std::string> TADSomos::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::MembroDeErro(raiz, {"error", "errors"});
}
