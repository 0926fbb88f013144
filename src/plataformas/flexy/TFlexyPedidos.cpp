// Paid orders of the Flexy store into the client datasets, page by page.
#include <exception>
#include <stdexcept>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/data/FieldConvert.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/flexy/FlexyEntrega.h"
#include "plataformas/flexy/FlexyTextos.h"
#include "plataformas/flexy/TFlexy.h"
#include "plataformas/kit/Paginacao.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;

namespace {

// The limit of each page. A page that comes back this full asks for the next one at offset +100; a
// shorter page ends the paging.
constexpr int kTamanhoPagina = 100;
const char* const kImportacao = "Importacao de Pedidos";

}  // namespace

// Builds two different windows. Without a status option, it asks for paid status changes from the
// day before FDataInicial up to today. With one, it asks for that status from ten days before
// FDataInicial. With a start date of 20/03/2024, the first window begins on 2024-03-19 and the
// second on 2024-03-10. Dates use FFormato, not the process default.
plataformas::Recurso TFlexy::RecursoPedidos() const {
  const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date(), FFormato);
  plataformas::Recurso recurso("/orders");
  if (FStatusPed.empty()) {
    const std::string de = rtl::FormatDateTime("yyyy-mm-dd", FDataInicial - 1, FFormato);
    recurso.Consulta("statusFilter", "status.paid")
        .Consulta("statusChangeFrom", de)
        .Consulta("statusChangeTo", hoje);
  } else {
    const std::string de = rtl::FormatDateTime("yyyy-mm-dd", FDataInicial - 10, FFormato);
    recurso.Consulta("status", FStatusPed).Consulta("from", de).Consulta("to", hoje);
  }
  return recurso;
}

bool TFlexy::ConectaEndereco() {
  // Orders left from an earlier call are dropped, so each call starts from an empty read.
  FPedidosLidos.clear();
  try {
    // A local session, separate from FREST, used only for the paging.
    plataformas::SessaoRest sessao(Rest());
    plataformas::PaginacaoOffset paginas(RecursoPedidos(), kTamanhoPagina);
    const plataformas::Falha falha{.evento = "Busca de Pedidos",
                                   .descricao = "Nao foi possivel buscar os pedidos na pagina."};
    return LePaginas(
        sessao, paginas, [](const JsonNode& raiz) { return raiz; }, falha, FPedidosLidos);
  } catch (const std::exception& e) {
    Falha("", "Conecta API", std::string("Nao foi possivel conectar na API. Excecao: ") + e.what());
    return false;
  }
}

// Nothing to do here: ConectaEndereco has already read every page into FPedidosLidos.
bool TFlexy::BuscaDados() {
  return true;
}

// Needs ConectaEndereco to have filled FPedidosLidos first. The orders are cleared once
// ImportaPedidos returns, so a second call with no new read imports nothing.
bool TFlexy::CarregaCDS() {
  try {
    AbreDatasetsPedidos();
    const bool resposta = ImportaPedidos(FPedidosLidos);
    FPedidosLidos.clear();
    return resposta;
  } catch (const std::exception& e) {
    Falha("", kImportacao,
          std::string("Nao foi possivel carregar os dados da API para importar. Excecao: ") +
              e.what());
    return false;
  }
}

// The order's "number" as text; it also becomes PED_CLI in MapeiaCabecalho.
std::string TFlexy::ChavePedido(const JsonNode& pedido) const {
  return flexy::LeTexto(pedido["number"]);
}

void TFlexy::FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                         const std::string& motivo) {
  // GravaFalhaUmaVez keeps an order that fails on every pass from being logged again on each one.
  // The token is masked out of the text.
  GravaFalhaUmaVez(chave, Plataforma(), kImportacao,
                   plataformas::Mascara("Nao foi possivel buscar o pedido da pagina " +
                                            rtl::IntToStr(pedido.pagina) + ". Excecao: " + motivo,
                                        FSenha));
}

// An order is linked to the customer it names, never to whichever customer row is current.
plataformas::PedidoMapeado TFlexy::MapeiaPedido(const JsonNode& pedido) {
  // An order without a customer object is skipped through PedidoIgnorado; it leaves no rows at
  // all.
  if (!pedido["customer"].IsObject()) throw plataformas::PedidoIgnorado("Pedido sem cliente");
  plataformas::PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  flexy::ResumoPedido resumo;
  // The customer is mapped before the header, because the header needs the document to choose a
  // price table.
  const std::string documento = MapeiaCliente(pedido["customer"], p);
  MapeiaCabecalho(pedido, documento, p.pedido, resumo);
  const JsonNode itens = pedido["items"];
  // A missing or non-list "items" drops the order. An empty list is accepted but writes no PEDIDO4
  // row.
  if (!itens.IsArray()) throw rtl::EConvertError("Pedido sem itens");
  for (std::size_t i = 0; i < itens.Count(); ++i) MapeiaItem(itens[i], i == 0, p, resumo);
  if (itens.Count() > 0) {
    // Read after every item, so when EnderecoEntrega has run, the summary shows the delivery CEP
    // that overwrote the customer's.
    resumo.cep = p.cliente.TextoDe("CEP");
    p.pedido4.emplace_back().Texto("OBSERVACAO2", flexy::TextoResumo(resumo, FFormato));
  }
  return p;
}

// An 11-digit document is mapped as a person, anything else as a company. The document is returned
// as read, with no digits stripped. INSCRICAO is blanked first, so a company whose registration
// cannot be read keeps "".
std::string TFlexy::MapeiaCliente(const JsonNode& cliente, plataformas::PedidoMapeado& p) {
  plataformas::LinhaCDS& c = p.cliente;
  const std::string doc = flexy::LeTexto(cliente["identityNumber"]);
  c.Texto("INSCRICAO", "");
  c.Texto("CNPJ", doc);
  const bool cpf = rtl::Length(doc) == 11;
  if (cpf) {
    c.Texto("NOME",
            flexy::LeTexto(cliente["firstName"]) + " " + flexy::LeTexto(cliente["lastName"]));
    c.Texto("INSCRICAO", "ISENTO");
  } else {
    c.Texto("NOME", flexy::LeTexto(cliente["companyName"]));
    c.Texto("FANTASIA", flexy::LeTexto(cliente["tradeName"]));
    try {
      const std::string inscricao = flexy::LeTexto(cliente["stateRegistration"]);
      // An empty registration becomes "ISENTO"; the tests show a null one reads as empty too.
      c.Texto("INSCRICAO", inscricao.empty() ? "ISENTO" : inscricao);
    } catch (const std::exception& e) {
      // The failure is logged and the order still goes on, without a registration.
      Falha(doc, kImportacao,
            std::string("Nao foi possivel buscar a inscricao estadual do cliente na API. "
                        "Excecao: ") +
                e.what());
    }
  }
  const JsonNode endereco = cliente["address"];
  if (endereco.IsObject()) {
    c.Texto("ENDERECO", flexy::LeTexto(endereco["street"]));
    c.Texto("BAIRRO", flexy::LeTexto(endereco["district"]));
    c.Texto("COMPLEMENTO", flexy::LeTexto(endereco["complement"]));
    c.Texto("NUM_END", flexy::LeTexto(endereco["number"]));
    c.Texto("CEP", flexy::LeTexto(endereco["postCode"]));
    // Each address adds its CEP, city and state to p.ceps, along with the customer row.
    p.ceps.push_back(
        {c.TextoDe("CEP"), flexy::LeTexto(endereco["city"]), flexy::LeTexto(endereco["state"])});
  }
  c.Texto("EMAIL", flexy::LeTexto(cliente["email"], false));
  c.Texto("TELEFONE", flexy::LeTexto(cliente["primaryPhone"]));
  if (cpf) {
    c.Data("DT_NASC", integracao::DataISO(flexy::LeTexto(cliente["dateOfBirth"])));
    // Gender "1" maps to M; any other value, including a missing one, maps to F.
    c.Texto("SEXO", flexy::LeTexto(cliente["gender"]) == "1" ? "M" : "F");
  }
  return doc;
}

// DTDIGITA comes from createdAt and DT_EMISSAO from updatedAt; MetodoEnvio later reads DT_EMISSAO
// back.
void TFlexy::MapeiaCabecalho(const JsonNode& pedido, const std::string& documento,
                             plataformas::LinhaCDS& c, flexy::ResumoPedido& resumo) {
  c.Data("DTDIGITA", integracao::DataISO(flexy::LeTexto(pedido["createdAt"])));
  c.Data("DT_EMISSAO", integracao::DataISO(flexy::LeTexto(pedido["updatedAt"])));
  c.Texto("PED_CLI", flexy::LeTexto(pedido["number"]));
  c.Texto("ID_TRANSACAO", IdTransacao(pedido));
  // A price table is set only when products are exported without colors and sizes and site prices
  // are off. That is the mode in which Regras makes items follow the order's table.
  if (!FbExpCoresTamanhos && FbExpProdutos && !FbPrecosSite) {
    const std::string tabela = TabelaPrecoPedido(documento);
    if (!tabela.empty()) c.Texto("TAB_PRE", tabela);
  }
  const double frete = flexy::LeNumero(pedido["shippingTotal"], FFormato);
  // Zero freight gives CIF "1", anything else "2": shippingTotal 10 gives "2".
  c.Texto("CIF", frete == 0 ? "1" : "2");
  c.Numero("FRETE", frete);
  resumo.frete = frete;
  resumo.bruto = flexy::LeNumero(pedido["grossAmount"], FFormato);
  resumo.liquido = flexy::LeNumero(pedido["total"], FFormato);
  resumo.desconto = flexy::LeNumero(pedido["promotionDiscount"], FFormato);
  // Reset here; MetodoEnvio fills it from the first item's shipping method, if that item has one.
  resumo.freteOriginal = 0;
}

std::string TFlexy::IdTransacao(const JsonNode& pedido) {
  const JsonNode gateway = pedido["orderGatewayInfo"];
  // No gateway info, or info that reads as empty text, gives no transaction id.
  if (gateway.IsNil() || flexy::LeTexto(gateway).empty()) return "";
  const JsonNode dados = gateway["data"];
  // The first data entry coded "transaction-id" wins. The tests show "tx-9" stored upper-cased as
  // "TX-9".
  for (std::size_t i = 0; i < dados.Count(); ++i) {
    if (flexy::LeTexto(dados[i]["code"], false) == "transaction-id")
      return flexy::LeTexto(dados[i]["value"]);
  }
  return "";
}

std::string TFlexy::TabelaPrecoPedido(const std::string& doc) {
  std::string regiao;
  BuscaRegiaoPadrao(regiao);
  // When a default region is set, no table is returned, and TAB_PRE stays unset.
  if (!regiao.empty()) return "";
  // A failed lookup throws out of here, which holds the order.
  std::string tabela = BuscaTabelaCliente(doc);
  if (rtl::Trim(tabela).empty()) {
    // A customer without an ERP table falls back to the default "TABELA" option.
    if (const TStrObj* padrao = FDadosPadraoCli.Find("TABELA")) tabela = padrao->Value;
  }
  return tabela;
}

void TFlexy::MapeiaItem(const JsonNode& item, bool primeiro, plataformas::PedidoMapeado& p,
                        flexy::ResumoPedido& resumo) {
  const JsonNode variante = item["variant"];
  // The variant's referenceCode is the item key; without a variant, the item's name is used. The
  // tests split "1001-001-P" into 1001|001|P and "2001" into 2001|0|0.
  const std::string chave = variante.IsObject() ? flexy::LeTexto(variante["referenceCode"])
                                                : flexy::LeTexto(item["name"]);
  std::string codigo, cor, tam;
  integracao::SeparaCodigo(chave, codigo, cor, tam);
  ConfereItem(chave, codigo, cor, tam);
  plataformas::LinhaCDS& linha = p.itens.emplace_back();
  linha.Texto("CODIGO", codigo);
  linha.Texto("COR", cor);
  linha.Texto("TAM", tam);
  const double quantidade = flexy::LeNumeroTexto(item["quantity"], FFormato);
  const double precoOrig = flexy::LeNumeroTexto(item["unitPrice"], FFormato);
  linha.Numero("QTDE", quantidade);
  linha.Numero("PRECO_ORIG", precoOrig);
  // The ERP's IPI is looked up only when neither export option is on.
  if (!FbExpProdutos && !FbExpCoresTamanhos) linha.Numero("IPI", BuscaIPI(codigo));
  double razao = 0;
  if (FbDescontoSite) {
    const double desconto = flexy::LeNumero(item["promotionDiscount"], FFormato);
    if (desconto != 0) {
      // The discount ratio is rounded to four places. A discount of 10 on a gross amount of 100
      // gives 0.1, written as DESCONTO "010", with PRECO 50 × 0.9 = 45.
      const double bruto = flexy::LeNumero(item["grossAmount"], FFormato);
      razao = integracao::ArredondaMoeda(data::RoundCurrency(desconto / bruto), -4);
    }
  }
  const JsonNode entrega = item["shippingAddress"];
  // The delivery address overwrites the customer's only with FbAlteraClientes on and colors and
  // sizes not exported.
  if (!FbExpCoresTamanhos && FbAlteraClientes && entrega.IsObject()) EnderecoEntrega(entrega, p);
  // Only the first item's shipping method is read: carrier, original freight and delivery date.
  if (primeiro && item["shippingMethod"].IsObject())
    MetodoEnvio(item["shippingMethod"], codigo, p.pedido, resumo);
  // PRECO defaults to the original price and is discounted only when a ratio came out nonzero.
  linha.Numero("PRECO", precoOrig);
  if (FbDescontoSite && razao != 0) {
    linha.Texto("DESCONTO", flexy::TextoDesconto(razao, FFormato));
    linha.Numero("PRECO", precoOrig * (1 - razao));
  }
}

// The delivery address is written to the _ENT and _COB columns and to the main address, replacing
// what MapeiaCliente set. Only the main address gets the complement.
void TFlexy::EnderecoEntrega(const JsonNode& endereco, plataformas::PedidoMapeado& p) {
  plataformas::LinhaCDS& c = p.cliente;
  const std::string rua = flexy::LeTexto(endereco["street"]);
  const std::string bairro = flexy::LeTexto(endereco["district"]);
  const std::string numero = flexy::LeTexto(endereco["number"]);
  const std::string cep = flexy::LeTexto(endereco["postCode"]);
  const std::string complemento = flexy::LeTexto(endereco["complement"]);
  for (const std::string sufixo : {"_ENT", "_COB"}) {
    c.Texto("END" + sufixo, rua);
    c.Texto("BAIRRO" + sufixo, bairro);
    c.Texto("NUM" + sufixo, numero);
    c.Texto("CEP" + sufixo, cep);
  }
  c.Texto("ENDERECO", rua);
  c.Texto("BAIRRO", bairro);
  c.Texto("COMPLEMENTO", complemento);
  c.Texto("NUM_END", numero);
  c.Texto("CEP", cep);
  p.ceps.push_back({cep, flexy::LeTexto(endereco["city"]), flexy::LeTexto(endereco["state"])});
}

void TFlexy::MetodoEnvio(const JsonNode& envio, const std::string& codigoItem,
                         plataformas::LinhaCDS& pedido, flexy::ResumoPedido& resumo) {
  // The original freight goes to the order summary only.
  resumo.freteOriginal = flexy::LeNumero(envio["originalPrice"], FFormato);
  // Carriers are matched case-insensitively on CONTATO, so "sedex" finds "Sedex". A failed lookup
  // throws and holds the order.
  const std::string transportadora = BuscaTransportadora(flexy::LeTexto(envio["name"]));
  if (!rtl::Trim(transportadora).empty()) pedido.Texto("TAB_TRANS", transportadora);
  // The delivery date is set only when neither export option is on.
  if (FbExpProdutos || FbExpCoresTamanhos) return;
  const rtl::TDateTime emissao = pedido.DataDe("DT_EMISSAO");
  rtl::TDateTime data = emissao;
  try {
    // The estimate minus one is used as working days. An estimate of 3 from Thursday 2024-03-21
    // gives 2 days, which lands on 2024-03-26 when the 25th is non-working. An estimate of 1 or
    // less leaves the emission date.
    const int dias = rtl::StrToIntDef(flexy::LeTexto(envio["estimatedDeliveryTo"]), 0) - 1;
    if (dias > 0) data = ProximoDiaUtil(dias, emissao);
  } catch (const std::exception& e) {
    // A failed date calculation is logged under the item's code, and ENTREGA keeps the emission
    // date.
    Falha(
        codigoItem, kImportacao,
        std::string("Nao foi possivel calcular a data de entrega do pedido. Excecao: ") + e.what());
  }
  pedido.Data("ENTREGA", data);
}

// Returns 0 both when the product is missing and when the query fails; only the failure is logged.
double TFlexy::BuscaIPI(const std::string& codigo) {
  try {
    auto query = NovaQuery();
    query->SQL().Add("SELECT PROD.IPI ");
    query->SQL().Add("FROM " + DBLocal("PRODUTO") + " PROD ");
    query->SQL().Add("WHERE PROD.CODIGO = :CODIGO");
    query->ParamByName("CODIGO").SetAsString(codigo);
    query->Open();
    return query->Eof() ? 0 : query->FieldByName("IPI").AsFloat();
  } catch (const std::exception& e) {
    Falha(codigo, "Busca IPI",
          std::string("Nao foi possivel buscar o IPI do produto no ERP. Excecao: ") + e.what());
    return 0;
  }
}

std::string TFlexy::BuscaTabelaCliente(const std::string& documento) {
  try {
    auto query = NovaQuery();
    query->SQL().Add("SELECT TABELA ");
    query->SQL().Add("FROM " + DBLocal("ENTIDADE"));
    query->SQL().Add("WHERE CNPJ = :CNPJ");
    // The ERP keeps the document formatted, so the bare digits are formatted before matching. A
    // document with no row gives "".
    query->ParamByName("CNPJ").SetAsString(integracao::FormataCPFCNPJ(documento));
    query->Open();
    return query->Eof() ? "" : query->FieldByName("TABELA").AsString();
  } catch (const std::exception& e) {
    // The order that needs it is held, never written without its price table.
    throw std::runtime_error(
        std::string("Nao foi possivel buscar a tabela de preco do cliente no ERP. Excecao: ") +
        e.what());
  }
}

std::string TFlexy::BuscaTransportadora(const std::string& nome) {
  try {
    auto query = NovaQuery();
    query->SQL().Add("SELECT CODIGO, CONTATO");
    query->SQL().Add("FROM " + DBLocal("TABTRAN"));
    // Both sides are upper-cased; with no match, the result is "" and TAB_TRANS stays unset.
    query->SQL().Add("WHERE UPPER(CONTATO) = UPPER(:CONTATO)");
    query->ParamByName("CONTATO").SetAsString(nome);
    query->Open();
    return query->Eof() ? "" : query->FieldByName("CODIGO").AsString();
  } catch (const std::exception& e) {
    // The order that needs it is held, never written without its carrier.
    throw std::runtime_error(
        std::string("Nao foi possivel buscar a transportadora no ERP. Excecao: ") + e.what());
  }
}

// One query is reused for every date the helper checks: it is closed, rebound with the date
// stripped of its time, and reopened each time. A row found means the date is not a working day.
rtl::TDateTime TFlexy::ProximoDiaUtil(int dias, rtl::TDateTime data) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT * FROM " + DBLocal("ANO"));
  query->SQL().Add("WHERE DATA = :DATA");
  query->SQL().Add("AND DIA_UTIL = 'N'");
  auto naoUtil = [&query](rtl::TDateTime dia) {
    query->Close();
    query->ParamByName("DATA").SetAsDate(rtl::DateOf(dia));
    query->Open();
    return !query->Eof();
  };
  return flexy::ProximoDiaUtil(dias, data, naoUtil);
}

// Converts with the class's own number format, never the process default.
double TFlexy::StrToValor(const std::string& texto) const {
  return flexy::StrToValor(texto, FFormato);
}
