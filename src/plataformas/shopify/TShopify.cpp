// Transport, the order list (page by page), the location and the payment transactions.
#include "plataformas/shopify/TShopify.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using plataformas::Falha;
using plataformas::SessaoRest;

TShopify::TShopify() : ConectorRest("Shopify") {}

TShopify::~TShopify() = default;

// Each call builds a fresh configuration with Basic authentication from FUsuario and FSenha, so
// every session opened below (order list, location, transactions) carries the stored user and
// password.
plataformas::ConfiguracaoRest TShopify::Rest() const {
  return ConfiguracaoPadrao(std::make_shared<net::BasicAuthenticator>(FUsuario, FSenha));
}

// Clears FPedidosLidos and sets FImportacaoOk back to true so each pass starts fresh. The returned
// result is only that of the page reading; a failed import or location lookup does not change it.
bool TShopify::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  FPedidosLidos.clear();
  FImportacaoOk = true;
  // Opening the order datasets goes through Importa, so an exception there marks FImportacaoOk
  // false instead of leaving; the pages are still read, but their orders are not mapped.
  Importa([this] { AbreDatasetsPedidos(); });
  bool resultado = true;
  {
    SessaoRest sessao(Rest());
    resultado = LePaginasPedidos(sessao);
  }
  // The location id is looked up only after the list was read successfully.
  if (resultado) BuscaDeposito(FDepositoAPI);
  return resultado;
}

// The orders changed since the settings date less 10 days (a held order keeps that date),
// in the largest pages the store gives. The first page decides the step; a later page
// that fails, or a list that stops before its end, ends the list there (its orders are
// read at the next pass, as they are not in the ERP yet). Each page's orders are mapped
// into the client datasets as the page arrives, then dropped.
bool TShopify::LePaginasPedidos(SessaoRest& sessao) {
  const Falha falha{.evento = "Conecta Endereco",
                    .log = "Não foi possível conectar na API.",
                    .descricao = "Nao foi possivel conectar na API."};
  // The start date is moved back ten days and kept as a day only, so the time sent is always
  // midnight UTC.
  const std::string desde =
      rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10)) + "T00:00:00Z";
  // The list asks for orders of any status, filtered by the financial status from the settings,
  // kPedidosPorPagina at a time.
  plataformas::PaginacaoLink pagina(sessao.Endereco(),
                                    plataformas::Recurso("/orders.json")
                                        .Consulta("status", "any")
                                        .Consulta("financial_status", FStatusPed)
                                        .Consulta("updated_at_min", desde),
                                    kPedidosPorPagina);
  return LePaginas(
      sessao, pagina, [](const JsonNode& raiz) { return raiz["orders"]; }, falha, FPedidosLidos,
      [this](std::vector<plataformas::ItemLido>& pedidos) {
        // Once any import step has thrown, the remaining pages are still read but no longer
        // mapped. Clearing the vector after each page keeps only one page of orders in memory.
        if (FImportacaoOk) Importa([&] { ImportaPedidos(pedidos); });
        pedidos.clear();
      });
}

// Only std::exception is caught; its message is logged as an error and FImportacaoOk turns false,
// while any other thrown type propagates to the caller.
void TShopify::Importa(const std::function<void()>& passo) {
  try {
    passo();
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer a importação dos dados da API. Exceção ") + e.what(),
        "E");
    FImportacaoOk = false;
  }
}

void TShopify::BuscaDeposito(std::string& id) {
  // Cleared first, so every failure below leaves the id empty.
  id.clear();
  SessaoRest sessao(Rest());
  const Falha retorno{.evento = "Busca de Deposito",
                      .log = "Não foi possível buscar ID do depósito na API.",
                      .descricao = "Nao foi possivel buscar ID do deposito na API."};
  // Same event and description as `retorno`; only the log text differs.
  Falha excecao = retorno;
  excecao.log = "Não foi possível buscar o ID do depósito na API.";
  if (!Requisita(sessao, net::HttpMethod::Get, "/locations.json", nullptr, {200}, retorno,
                 &excecao))
    return;
  const auto raiz = LeResposta(sessao, plataformas::Forma::Objeto, excecao);
  if (!raiz) return;
  // Only the first location is used; an empty or missing list gives a nil node and the id stays
  // empty.
  const JsonNode primeiro = (*raiz)["locations"][0];
  if (!primeiro.IsNil()) id = integracao::LeCampoJSON(primeiro, "id");
}

// Only logs a start and an end and succeeds, since the orders were already read and mapped in
// ConectaEndereco.
bool TShopify::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  RegistraLog("Fim da busca dos pedidos na API", "I");
  return true;
}

// Returns nullopt when the request or its body fails, but an empty vector when the store lists no
// transactions, so a caller can tell a failure from an order with no payments.
std::optional<std::vector<JsonNode>> TShopify::BuscaPagamentos(const std::string& id) {
  SessaoRest sessao(Rest());
  const Falha falha{
      .chave = id,
      .evento = "Busca de Pagamentos",
      .log = "Não foi possível buscar a transação de pagamento do pedido " + id + " na API.",
      .descricao = "Nao foi possivel buscar a transacao de pagamento do pedido na API.",
      .umaVez = true};
  if (!Requisita(sessao, net::HttpMethod::Get,
                 plataformas::Recurso("/orders/{id}/transactions.json").Segmento("id", id), nullptr,
                 {200}, falha))
    return std::nullopt;
  const auto raiz = LeResposta(sessao, plataformas::Forma::Objeto, falha);
  if (!raiz) return std::nullopt;
  std::vector<JsonNode> transacoes;
  const JsonNode lista = (*raiz)["transactions"];
  for (std::size_t i = 0; i < lista.Count(); ++i) transacoes.push_back(lista[i]);
  return transacoes;
}

// Finds the ERP product whose PA_ITEN.ID_ECOM equals the store id, within the exportable products,
// and reads the first row. It returns false when nothing matches; cor and tam are written only
// when colours and sizes are exported.
bool TShopify::BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& cor,
                               std::string& tam) {
  auto query = NovaQuery();
  auto& sql = query->SQL();
  sql.Add("SELECT DISTINCT TABPRECO.CODIGO, TABPRECO.PRECO_00 AS PRECO");
  if (FbExpCoresTamanhos) sql.Add(", PAITEN.COR, PAITEN.TAM ");
  sql.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR)");
  sql.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO)");
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  exportaveis.Condicao(sql, {"TABPRECO", "PAITEN", "PRODUTO"}, false);
  sql.Add("AND PAITEN.ID_ECOM = :ID_ECOM");
  // Binds the parameters of the conditions added above, so it must come after the SQL is complete
  // and before Open.
  exportaveis.Liga(*query);
  query->ParamByName("ID_ECOM").SetAsString(id);
  query->Open();
  if (query->IsEmpty()) return false;
  query->First();
  codigo = query->FieldByName("CODIGO").AsString();
  if (FbExpCoresTamanhos) {
    cor = query->FieldByName("COR").AsString();
    tam = query->FieldByName("TAM").AsString();
  }
  return true;
}

// "errors" (a text, a list, or messages by field) or "error".
std::optional<std::string> TShopify::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::MembroDeErro(raiz, {"errors", "error"});
}
