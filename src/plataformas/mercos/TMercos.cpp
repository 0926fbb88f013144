// Transport (token headers, the announced 429 wait, error texts), sellers, payment
// conditions and the order list.
#include "plataformas/mercos/TMercos.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "net/Json.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

constexpr int kRepeticoes429 = 10;

std::string Dobra(const std::string& texto) {
  return rtl::AnsiUpperCase(integracao::TiraAcentos(texto));
}

}  // namespace

TMercos::TMercos() : ConectorRest("Mercos") {
  // The platform tells in the 429 reply's body how many seconds to wait.
  EsperaAnunciada(
      [this](const net::HttpResponse& resposta) -> std::optional<net::RetryBudget::Milliseconds> {
        if (resposta.StatusCode() != 429) return std::nullopt;
        RegistraLog("Controle do tempo limite de requisições.", "I");
        int segundos = 0;
        try {
          const net::Json j = net::Json::parse(resposta.Content());
          const auto it = j.find("tempo_ate_permitir_novamente");
          if (it != j.end())
            segundos = it->is_number()
                           ? it->get<int>()
                           : rtl::StrToIntDef(it->is_string() ? it->get<std::string>() : "", 0);
        } catch (const std::exception&) {
        }
        if (segundos < 0) segundos = 0;
        RegistraLog("Aguarde " + std::to_string(segundos) + " segundos.", "I");
        return std::chrono::seconds(segundos);
      },
      kRepeticoes429);
}

TMercos::~TMercos() = default;

plataformas::ConfiguracaoRest TMercos::Rest() const {
  auto c = ConfiguracaoPadrao(std::make_shared<net::HeaderTokenAuthenticator>(
      net::NameValueList{{"ApplicationToken", FSenha}, {"CompanyToken", FUsuario}}));
  c.pausa = std::chrono::milliseconds(1000);
  return c;
}

std::string TMercos::MensagemRetorno(const SessaoRest& sessao) {
  const std::string& conteudo = sessao.ConteudoRetorno();
  if (conteudo.find("\"erros\":") == std::string::npos) return conteudo;
  try {
    const net::Json j = net::Json::parse(conteudo);
    const net::Json& erros = j.at("erros");
    if (!erros.is_array() || erros.empty() || !erros[0].contains("mensagem")) return conteudo;
    std::string texto = erros[0]["mensagem"].dump();
    std::string limpo;
    for (char ch : texto) {
      if (ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == '"') continue;
      limpo += ch == ':' ? ' ' : ch;
    }
    return limpo;
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível tratar a mensagem do retorno da API. Exceção ") + e.what(),
        "E");
    return conteudo;
  }
}

bool TMercos::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  try {
    BuscaVendedores();
    BuscaCondicoesPagamento();
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível conectar na API. Exceção ") + e.what(), "E");
    return false;
  }
  return true;
}

void TMercos::BuscaVendedores() {
  RegistraLog("Inicio da busca dos vendedores na API", "I");
  FLstVendedores.clear();
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca de Vendedores",
                      .log = "Não foi possível buscar os vendedores na API.",
                      .descricao = "Nao foi possivel buscar os vendedores."};
    std::optional<JsonNode> lista;
    if (Requisita(sessao, net::HttpMethod::Get, "/usuarios/", nullptr, {200}, falha))
      lista = LeResposta(sessao, plataformas::Forma::Lista, falha);
    // Without it the orders that name a seller wait (TMercos::LeCabecalho).
    ListaDaPassagem(kListaVendedores, lista.has_value());
    for (std::size_t i = 0; lista && i < lista->Count(); ++i) {
      const JsonNode v = (*lista)[i];
      if (v.IsObject() && LeCampoJSON(v, "excluido", true) == "FALSE")
        FLstVendedores[Dobra(LeCampoJSON(v, "id", true))] = LeCampoJSON(v, "nome", true);
    }
  }
  RegistraLog("Fim da busca dos vendedores na API", "I");
}

void TMercos::BuscaCondicoesPagamento() {
  RegistraLog("Inicio da busca das Cond. pagamentos da API", "I");
  FLstCondPagamentos.clear();
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca Cond. Pagamento",
                      .log = "Não foi possível buscar as cond. pagamentos.",
                      .descricao = "Nao foi possivel buscar as cond. pagamentos."};
    std::optional<JsonNode> lista;
    if (Requisita(sessao, net::HttpMethod::Get, "/condicoes_pagamento/", nullptr, {200}, falha))
      lista = LeResposta(sessao, plataformas::Forma::Lista, falha);
    // Without it the orders that name a condition wait (TMercos::LeCabecalho).
    ListaDaPassagem(kListaCondicoes, lista.has_value());
    for (std::size_t i = 0; lista && i < lista->Count(); ++i) {
      const JsonNode v = (*lista)[i];
      if (v.IsObject() && LeCampoJSON(v, "excluido", true) == "FALSE")
        FLstCondPagamentos[Dobra(LeCampoJSON(v, "nome", true))] = LeCampoJSON(v, "id", true);
    }
  }
  RegistraLog("Fim da busca das cond. pagamentos da API", "I");
}

bool TMercos::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  FPedidosLidos.clear();
  bool resultado = true;
  {
    SessaoRest sessao(Rest());
    const Falha falha{.evento = "Busca de Pedidos",
                      .log = "Não foi possível buscar os pedidos na API.",
                      .descricao = "Nao foi possivel buscar os pedidos na API."};
    // The list is asked again from the last order's change time while the platform says it
    // cut the reply short.
    plataformas::PaginacaoMarcaTempo pagina(
        plataformas::Recurso("/pedidos/"), "alterado_apos",
        rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", rtl::DateOf(FDataInicial)), "ultima_alteracao",
        "MEUSPEDIDOS_LIMITOU_REGISTROS");
    pagina.Fixos().Consulta("status", "2").Consulta("status_faturamento", "0");
    resultado = LePaginas(
        sessao, pagina, [](const JsonNode& raiz) { return raiz; }, falha, FPedidosLidos);
  }
  if (resultado) RegistraLog("Fim da busca dos pedidos na API", "I");
  return resultado;
}

// "erros" (a list of messages) or "erro".
std::optional<std::string> TMercos::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::MembroDeErro(raiz, {"erros", "erro"});
}
