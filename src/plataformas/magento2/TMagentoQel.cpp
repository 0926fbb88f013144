// The order list changed since the last pass, and the split of known orders (status rules)
// from new ones (imported).
#include "plataformas/magento2/TMagentoQel.h"

#include <exception>
#include <utility>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/magento2/PaginacaoSearchCriteria.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using plataformas::Falha;
using plataformas::Recurso;
using plataformas::SessaoRest;

TMagentoQel::TMagentoQel() : ConectorMagento2(std::chrono::milliseconds(30000)) {}

TMagentoQel::~TMagentoQel() = default;

// Connecting only loads the options, so a failure here comes from the settings; it is logged and
// reported as false.
bool TMagentoQel::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  try {
    CarregaOpcoes();
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível fazer a conexão na API. Exceção: ") + e.what(), "E");
    return false;
  }
  return true;
}

bool TMagentoQel::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  // Cleared so a pass never carries orders read by an earlier one; MapeiaPedido looks up each
  // order's page in this list.
  FPedidosLidos.clear();
  SessaoRest sessao(Rest());
  const Falha falha{.evento = "Busca de Pedidos",
                    .log = "Não foi possível buscar os pedidos na API.",
                    .descricao = "Nao foi possivel buscar os pedidos na API."};
  Recurso base("/rest/default/V1/orders");
  int grupo = 0;
  // Each call takes the next filter group index: the status filter, when set, is group 0 and
  // updated_at follows it. Being in separate groups, both conditions apply together.
  const auto filtro = [&](const std::string& campo, const std::string& valor,
                          const std::string& condicao) {
    const std::string prefixo =
        "searchCriteria[filter_groups][" + std::to_string(grupo++) + "][filters][0]";
    base.Consulta(prefixo + "[field]", campo)
        .Consulta(prefixo + "[value]", valor)
        .Consulta(prefixo + "[condition_type]", condicao);
  };
  if (!FStatusPed.empty()) filtro("status", FStatusPed, "eq");
  // Only orders changed since the day of the last good pass: new ones and those whose
  // status moved.
  filtro("updated_at", rtl::FormatDateTime("yyyy-mm-dd", FDataInicial) + " 00:00:00", "gteq");
  plataformas::PaginacaoSearchCriteria pagina(base, kTamanhoPagina);
  // Pages are asked through the paginator, each reply's "items" array supplying the orders that
  // are gathered into FPedidosLidos.
  const bool resultado = LePaginas(
      sessao, pagina, [](const JsonNode& raiz) { return raiz["items"]; }, falha, FPedidosLidos);
  RegistraLog("Fim da busca dos pedidos na API", "I");
  return resultado;
}

std::vector<plataformas::ItemLido> TMagentoQel::Novos(
    const std::vector<plataformas::ItemLido>& lidos) {
  std::vector<plataformas::ItemLido> novos;
  for (const plataformas::ItemLido& item : lidos) {
    std::string id;
    try {
      if (!item.no.IsObject()) throw std::runtime_error("o pedido não é um objeto JSON");
      id = IdPedido(item.no);
      // An order's ERP key is "EC" plus its store id, the same PED_CLI that LeCabecalho writes.
      const std::string numero = rtl::Trim(BuscaNumeroPedido("EC" + id));
      const std::string status = integracao::LeCampoJSON(item.no, "status", true);
      // An order found in the ERP, or one whose status contains CANCELADO, only gets its status
      // applied. RegrasStatus returns at once on an empty numero, so a cancelled order missing
      // from the ERP is dropped.
      if (!numero.empty() || status.find("CANCELADO") != std::string::npos)
        RegrasStatus(numero, id, status);
      else
        novos.push_back(item);
    } catch (const std::exception& e) {
      // A failing order is logged and skipped while the rest of the list goes on; id is empty here
      // when IdPedido itself threw.
      RegistraLog("Não foi possível importar o pedido " + id + " da API. Exceção " + e.what(), "E");
    }
  }
  return novos;
}

std::string TMagentoQel::IdPedido(const JsonNode& pedido) const {
  // Missing or empty "items" gives a non-object first item, so the order's entity_id is taken.
  const JsonNode item = pedido["items"][0];
  const std::string id = item.IsObject() ? integracao::LeCampoJSON(item, "order_id", true) : "";
  // An order without items still has its own id.
  return id.empty() ? integracao::LeCampoJSON(pedido, "entity_id", true) : id;
}

std::string TMagentoQel::ChavePedido(const JsonNode& pedido) const {
  // The same "EC" prefix that Novos and LeCabecalho use, so the key of a read order matches its
  // ERP row.
  return "EC" + IdPedido(pedido);
}

void TMagentoQel::FalhaPedido(const plataformas::ItemLido& item, const std::string& chave,
                              const std::string& motivo) {
  ReportaFalhaPedido(
      chave,
      "Não foi possível importar o pedido " + IdPedido(item.no) + " da API. Exceção " + motivo,
      motivo);
}

std::string TMagentoQel::BuscaNumeroPedido(const std::string& chave) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT * FROM " + DBLocal("PEDIDO"));
  query->SQL().Add("WHERE PED_CLI = :PED_CLI");
  query->ParamByName("PED_CLI").SetAsString(chave);
  query->Open();
  // Only the first row's NUMERO counts; an empty string means no ERP order with that PED_CLI.
  return query->Eof() ? "" : query->FieldByName("NUMERO").AsString();
}
