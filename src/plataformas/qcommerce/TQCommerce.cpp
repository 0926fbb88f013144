// Transport (the token in the query), the ERP price regions, the order list of stage 1 and
// the store's brands, categories and price tables.
#include "plataformas/qcommerce/TQCommerce.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

const Falha kFalhaConexao{.evento = "Conecta Endereco",
                          .log = "Não foi possível conectar na API.",
                          .descricao = "Nao foi possivel conectar na API."};

}  // namespace

TQCommerce::TQCommerce() : ConectorRest("QCommerce") {}

TQCommerce::~TQCommerce() = default;

plataformas::ConfiguracaoRest TQCommerce::Rest() const {
  auto c = ConfiguracaoPadrao(nullptr);
  c.tokenNome = "access_token";
  c.tokenValor = FSenha;
  return c;
}

bool TQCommerce::ConectaEndereco() {
  // The invoice marks are read by every pass, with or without an export.
  if (!VerificaCampos()) return false;
  CarregaTabelasERP();
  if (FData < FDataInicial) FData = FDataInicial;
  SessaoRest sessao(Rest());
  if (!BuscaPedidos(sessao)) return false;
  if (!FbExpCoresTamanhos) return true;
  return CarregaLista(sessao, "marcas", FLstMarcas) &&
         CarregaLista(sessao, "categorias", FLstCategorias) &&
         CarregaLista(sessao, "tabelaprecos", FLstTabPreco);
}

void TQCommerce::CarregaTabelasERP() {
  FRegioesERP.clear();
  try {
    auto query = NovaQuery();
    query->SQL().Add("SELECT DISTINCT");
    query->SQL().Add("REGIAO.REGIAO, REGIAO.DESCRICAO AS DESTABELA");
    query->SQL().Add("FROM " + DBLocal("REGIAO") + " REGIAO ");
    query->Open();
    for (query->First(); !query->Eof(); query->Next())
      FRegioesERP.emplace(rtl::AnsiUpperCase(query->FieldByName("DESTABELA").AsString()),
                          query->FieldByName("REGIAO").AsString());
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível carregar as tabelas do ERP. Exceção ") + e.what(),
                "E");
  }
}

// The orders of stage 1 with the stage finished, created from five days before the start.
bool TQCommerce::BuscaPedidos(SessaoRest& sessao) {
  FPedidosLidos.clear();
  FPedidosRecebidos = false;
  FPedidosIlegiveis = false;
  const plataformas::Recurso recurso =
      plataformas::Recurso("/pedidos")
          .Consulta("etapa_id", "1")
          .Consulta("etapa_finalizada", "1")
          .Consulta("data_cadastro_de",
                    rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", rtl::IncDay(FData, -5)));
  FData = rtl::Now();
  if (!Requisita(sessao, net::HttpMethod::Get, recurso, nullptr, {200}, kFalhaConexao))
    return false;
  const auto itens = LeEmbedded(sessao, "Pedidos");
  FPedidosIlegiveis = !itens;  // CarregaCDS answers for it
  FPedidosRecebidos = !itens || !itens->IsNil();
  if (!itens) return true;
  for (std::size_t i = 0; i < itens->Count(); ++i) FPedidosLidos.push_back({(*itens)[i], 1});
  return true;
}

bool TQCommerce::CarregaLista(SessaoRest& sessao, const std::string& recurso, ListaLoja& lista) {
  lista.clear();
  if (!Requisita(sessao, net::HttpMethod::Get, "/" + recurso, nullptr, {200}, kFalhaConexao))
    return false;
  const auto itens = LeEmbedded(sessao, recurso);
  if (!itens) return true;
  for (std::size_t i = 0; i < itens->Count(); ++i) {
    const JsonNode item = (*itens)[i];
    lista[LeCampoJSON(item, "nome", true)] = LeCampoJSON(item, "id", true);
  }
  return true;
}

// The "items" array of the reply's "_embedded" object (nil for a reply without a body: no
// items). A reply that does not hold one is logged and keeps the start date: nothing.
std::optional<JsonNode> TQCommerce::LeEmbedded(const SessaoRest& sessao, const std::string& nome) {
  const JsonNode raiz = sessao.JsonRetorno();
  if (raiz.IsNil() && rtl::Trim(sessao.ConteudoRetorno()).empty()) return raiz;
  std::string erro;
  if (!raiz.IsObject())
    erro = sessao.RecusaJson().empty() ? "a resposta não é um objeto JSON" : sessao.RecusaJson();
  else if (!raiz["_embedded"].IsObject())
    erro = "a resposta não tem \"_embedded\"";
  else if (!raiz["_embedded"]["items"].IsArray())
    erro = "\"_embedded.items\" não é uma lista";
  if (erro.empty()) return raiz["_embedded"]["items"];
  RegistraLog("Não foi possível ler a estrutura " + nome + " da API. Exceção " + erro + ": " +
                  sessao.TrechoRetorno(),
              "E");
  MantemNaJanela(0);
  return std::nullopt;
}

bool TQCommerce::BuscaDados() {
  RegistraLog("Inicio da busca de dados pedidos na API", "I");
  RegistraLog("Fim da busca dos pedidos na API", "I");
  return true;
}

// An "error" member ({"error": "invalid_token", "error_description": ...}) or "erro".
std::optional<std::string> TQCommerce::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::MembroDeErro(raiz, {"error_description", "error", "erro"});
}
