// One platform order mapped for the client datasets: its customer (fetched from the
// platform), the header with the freight, and per item the ERP row of its option value
// with a reservation of that batch and deposit. An order whose customer or items cannot
// all be placed is left whole for the next pass.
#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/adsomos/TADSomos.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::Falha;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;

namespace {

// Reads a member as text through LeCampoJSON with its third argument true; every string field of
// orders, customers and addresses goes through it.
std::string Texto(const JsonNode& no, std::string_view membro) {
  return LeCampoJSON(no, membro, true);
}

}  // namespace

// Steps in order: key, customer request, header, freight, items. Both the customer and item steps
// can throw, and a throw means the partly filled PedidoMapeado is never returned, so none of the
// order is kept.
PedidoMapeado TADSomos::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  const JsonNode cliente = pedido["customer"];
  // An order without a customer object is ignored before any request is sent.
  if (!cliente.IsObject()) throw plataformas::PedidoIgnorado("pedido sem cliente");
  LeCliente(BuscaClienteAPI(Texto(cliente, "customer_id")), p);

  LinhaCDS& c = p.pedido;
  // date_added is parsed once and used for both DTDIGITA and DT_EMISSAO.
  const rtl::TDateTime data = integracao::DataISO(Texto(pedido, "date_added"));
  c.Data("DTDIGITA", data);
  c.Data("DT_EMISSAO", data);
  c.Texto("PED_CLI", p.chave);
  c.Texto("PGTO", "0");
  const JsonNode totais = pedido["totals"];
  // CIF and FRETE are set only when totals is an array; with totals null both stay unset, and the
  // test reads CIF "" and FRETE 0.
  if (totais.IsArray()) {
    double frete = 0;
    for (std::size_t i = 0; i < totais.Count(); ++i)
      if (Texto(totais[i], "code") == "SHIPPING") {
        frete = LeValorJSON(totais[i], "value");
        break;
      }
    c.Texto("CIF", frete != 0 ? "2" : "1");
    c.Numero("FRETE", frete);
  }
  LeItens(pedido, p);
  return p;
}

// The platform's customer; an order whose customer cannot be fetched is held (it would
// otherwise take another order's customer). The failed request is the one report, once.
JsonNode TADSomos::BuscaClienteAPI(const std::string& id) {
  // umaVez makes a customer that keeps failing on later passes produce a single report, not one
  // per pass.
  const Falha falha{.chave = id,
                    .evento = "Busca de Cliente",
                    .log = "Não foi possível buscar o cliente " + id + " na API.",
                    .descricao = "Nao foi possivel buscar o cliente na API.",
                    .umaVez = true};
  // A blank customer_id holds the order without sending a request.
  if (rtl::Trim(id).empty()) throw plataformas::PedidoIgnorado("pedido sem cliente");
  plataformas::SessaoRest& sessao = *FSessaoPedidos;
  // Any reply other than 200 throws PedidoReportado: the failed request is the order's report, so
  // no "Pedido nao importado" event follows for it.
  if (Envia(sessao, net::HttpMethod::Get,
            plataformas::Recurso("/customers/{id}").Segmento("id", id), nullptr, {200},
            falha) != Resultado::Aceito)
    throw plataformas::PedidoReportado("cliente " + rtl::ValueExcerpt(id) +
                                       " nao encontrado na API");
  const JsonNode cliente = sessao.JsonRetorno();
  // A body that is not a JSON object, such as an array, is reported through FalhaLeitura and holds
  // the order.
  if (!cliente.IsObject()) {
    FalhaLeitura(sessao, falha, "A resposta não é um objeto JSON");
    throw plataformas::PedidoReportado("cliente " + rtl::ValueExcerpt(id) + " ilegivel");
  }
  return cliente;
}

void TADSomos::LeCliente(const JsonNode& cliente, PedidoMapeado& p) {
  LinhaCDS& c = p.cliente;
  // Only the digits of identification are kept, so punctuation in a CPF or CNPJ is dropped.
  c.Texto("CNPJ", integracao::SoNumeros(Texto(cliente, "identification")));
  c.Texto("NOME", Texto(cliente, "firstname"));
  c.Texto("EMAIL", Texto(cliente, "email"));
  c.Texto("TELEFONE", Texto(cliente, "telephone"));
  const JsonNode endereco = cliente["main_address"];
  const std::string rua = Texto(endereco, "street");
  const std::string bairro = Texto(endereco, "neighborhood");
  const std::string cep = integracao::SoNumeros(Texto(endereco, "postcode"));
  // The one main_address fills three sets of columns: no suffix, "_ENT" and "_COB". The street
  // column is ENDERECO for the first set and END plus the suffix for the others, for example
  // END_COB.
  for (const char* sufixo : {"", "_ENT", "_COB"}) {
    const std::string s = sufixo;
    c.Texto(s.empty() ? "ENDERECO" : "END" + s, rua);
    c.Texto("BAIRRO" + s, bairro);
    c.Texto("CEP" + s, cep);
  }
  // A postcode is queued with its city only when it is not blank; the third element is left empty.
  if (!rtl::Trim(cep).empty()) p.ceps.push_back({rtl::Trim(cep), Texto(endereco, "city"), ""});
}

void TADSomos::LeItens(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode produtos = pedido["products"];
  for (std::size_t i = 0; i < produtos.Count(); ++i) {
    const JsonNode produto = produtos[i];
    // The option value id is the key into the ERP. If it is blank or not found, PedidoIgnorado is
    // thrown with the id, and items already added are discarded along with the whole order.
    const std::string id = rtl::Trim(Texto(produto["option"], "option_value_id"));
    ItemERP erp;
    if (id.empty() || !BuscaProdutoERP(id, erp))
      throw plataformas::PedidoIgnorado(
          "Nao foi possivel encontrar o produto da API no ERP. Lote " + id);
    // The same quantity goes to the item and to its reservation.
    const double qtde = LeValorJSON(produto, "quantity");
    LinhaCDS& item = p.itens.emplace_back();
    item.Texto("CODIGO", erp.codigo);
    item.Texto("COR", erp.cor);
    item.Texto("TAM", erp.tam);
    item.Numero("QTDE", qtde);
    const double preco = LeValorJSON(produto, "price");
    // PRECO_ORIG and PRECO both take the platform price unchanged.
    item.Numero("PRECO_ORIG", preco);
    item.Numero("PRECO", preco);
    LinhaCDS& reserva = p.reservas.emplace_back();
    reserva.Texto("CODIGO", erp.codigo);
    reserva.Texto("COR", erp.cor);
    reserva.Texto("TAM", erp.tam);
    reserva.Numero("RESERVA", 0);
    reserva.Texto("DEPOSITO", erp.deposito);
    reserva.Texto("LOTE", erp.lote);
    reserva.Numero("QTDE", qtde);
  }
}

// Finds the ERP row whose PA_ITEN.ID_ECOM equals the option value id, limited to exportable
// products; it returns false when no row matches.
bool TADSomos::BuscaProdutoERP(const std::string& id, ItemERP& item) {
  auto query = NovaQuery();
  auto& sql = query->SQL();
  sql.Add(
      "SELECT DISTINCT TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM, PAITEN.LOTE, "
      "PAITEN.DEPOSITO");
  sql.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  // The next line starts with AND, so the SQL relies on Condicao having opened the WHERE clause.
  exportaveis.Condicao(sql, {"TABPRECO", "PAITEN", "PRODUTO"}, false);
  sql.Add("AND PAITEN.ID_ECOM = :ID_ECOM");
  exportaveis.Liga(*query);
  query->ParamByName("ID_ECOM").SetAsString(id);
  query->Open();
  if (query->Eof()) return false;
  // When several rows match, only the first one fills the item.
  item = {query->FieldByName("CODIGO").AsString(), query->FieldByName("COR").AsString(),
          query->FieldByName("TAM").AsString(), query->FieldByName("DEPOSITO").AsString(),
          query->FieldByName("LOTE").AsString()};
  return true;
}
