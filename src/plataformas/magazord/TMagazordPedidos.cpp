// New store orders: each one's detail, person and payments, mapped with its items for the
// client datasets.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/kit/PrazosCartao.h"
#include "plataformas/magazord/TMagazord.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;

namespace {

// Store texts reach the ERP upper-cased.
constexpr auto& Texto = plataformas::Maiusculo;

// The first entry of an array member, when it is an object.
JsonNode PrimeiroObjeto(const JsonNode& no, std::string_view membro) {
  const JsonNode lista = no[membro];
  if (!lista.IsArray() || lista.Count() == 0 || !lista[0].IsObject()) return JsonNode();
  return lista[0];
}

// Tells a member sent as JSON null apart from one that is absent; a nil node is not counted as
// null.
bool Nulo(const JsonNode& no) {
  return !no.IsNil() && no.Value().is_null();
}

}  // namespace

// The key is "EC_" before the upper-cased store code, so a store code "p100" gives "EC_P100", the
// same text MapeiaPedido writes into PED_CLI.
std::string TMagazord::ChavePedido(const JsonNode& pedido) const {
  return "EC_" + Texto(pedido, "codigo");
}

// The datasets are opened before the empty check, so a pass with no orders returns true without
// logging anything. PRO 100 is read before ImportaPedidos because BuscaProdutoERP splits each item
// SKU by it. Any exception is logged and turns the result into false.
bool TMagazord::CarregaCDS() {
  bool resposta = true;
  try {
    AbreDatasetsPedidos();
    if (FPedidosLidos.empty()) return true;
    RegistraLog("Inicio da importação dos dados da API", "I");
    FParamPRO100 = BuscaParametro("PRO", 100);
    resposta = ImportaPedidos(FPedidosLidos);
    RegistraLog("Total de pedidos lidos " + std::to_string(FCDSPedidos->RecordCount()), "I");
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível importar os dados da API. Exceção ") + e.what(), "E");
    resposta = false;
  }
  // After an import, whether it worked or threw, the orders and pages read are dropped, so the
  // next pass reads its own.
  FPedidosLidos.clear();
  FPaginaPedido.clear();
  return resposta;
}

void TMagazord::FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                            const std::string& motivo) {
  // Drops the three-character prefix of the key for the message, so "EC_P300" becomes "P300"; a
  // key of three characters or fewer is kept whole.
  const std::string codigo = chave.size() > 3 ? chave.substr(3) : chave;
  ReportaFalhaPedido(chave,
                     "Não foi possível carregar o pedido " + codigo + " da página " +
                         std::to_string(pedido.pagina) + ". Exceção " + motivo,
                     motivo);
}

// One order whole: an order whose detail, person or payments the store would not give is
// left for the next pass (the fetch reported why), never tied to another order's customer
// nor written without its payment.
PedidoMapeado TMagazord::MapeiaPedido(const JsonNode& entrada) {
  PedidoMapeado p;
  p.chave = Texto(entrada, "codigo");
  // Detail, then person, then payments: each failed fetch throws PedidoReportado, so the order
  // stops before any later fetch and nothing of it is returned.
  const auto detalhe = BuscaPedidoAPI(p.chave);
  if (!detalhe) throw plataformas::PedidoReportado("Pedido não lido da API");
  const JsonNode pedido = detalhe->Root()["data"];
  RegistraLog("Lendo pedido " + p.chave + " da " + std::to_string(PaginaDe(entrada)) + "° página",
              "I");
  const auto pessoa = BuscaClienteAPI(Texto(pedido, "pessoaId"));
  if (!pessoa) throw plataformas::PedidoReportado("Cliente não lido da API");
  LeCliente(pessoa->Root()["data"], pedido, p);

  LinhaCDS& c = p.pedido;
  // One store timestamp fills the typing, issue and delivery dates alike.
  const rtl::TDateTime data = integracao::DataISO(LeCampoJSON(pedido, "dataHora"));
  c.Data("DTDIGITA", data);
  c.Data("DT_EMISSAO", data);
  c.Data("ENTREGA", data);
  c.Texto("PED_CLI", "EC_" + p.chave);
  c.Numero("VLR_DESC", LeValorJSON(pedido, "valorDesconto"));
  c.Numero("FRETE", LeValorJSON(pedido, "valorFrete"));
  // Payments are read before the tracking entry, so an order whose payments cannot be read is held
  // even when it has items.
  LePagamento(p.chave, p);
  c.Texto("TAB_TRANS", "");
  const JsonNode rastreio = PrimeiroObjeto(pedido, "arrayPedidoRastreio");
  // The carrier and the lines come from the first tracking entry: without it the order
  // has nothing to write.
  if (rastreio.IsNil()) throw std::runtime_error("Pedido sem arrayPedidoRastreio");
  c.Texto("TAB_TRANS", Texto(rastreio, "transportadoraId"));
  LeItens(rastreio, p.itens);
  return p;
}

// Only the first contact and the first address entry are used. Without an address the method
// returns early, which leaves the address, delivery and billing columns unset and adds nothing to
// p.ceps.
void TMagazord::LeCliente(const JsonNode& pessoa, const JsonNode& pedido, PedidoMapeado& p) {
  LinhaCDS& c = p.cliente;
  c.Texto("CNPJ", integracao::SoNumeros(Texto(pessoa, "cpfCnpj")));
  const std::string nome = Texto(pessoa, "nome");
  c.Texto("NOME", nome);
  c.Texto("FANTASIA", nome);
  c.Texto("EMAIL", LeCampoJSON(pessoa, "email"));
  const JsonNode contato = PrimeiroObjeto(pessoa, "pessoaContato");
  if (!contato.IsNil()) c.Texto("TELEFONE", Texto(contato, "contato"));

  const JsonNode endereco = PrimeiroObjeto(pessoa, "pessoaEndereco");
  if (endereco.IsNil()) return;
  static const std::pair<const char*, const char*> kEndereco[] = {{"ENDERECO", "logradouro"},
                                                                  {"BAIRRO", "bairro"},
                                                                  {"COMPLEMENTO", "complemento"},
                                                                  {"NUM_END", "numero"}};
  // Every address column is written even when the member is absent, so the billing copy below
  // always finds a value.
  for (const auto& [coluna, membro] : kEndereco) c.Texto(coluna, Texto(endereco, membro));
  c.Texto("CEP", integracao::SoNumeros(Texto(endereco, "cep")));
  static const std::pair<const char*, const char*> kEntrega[] = {{"END_ENT", "logradouro"},
                                                                 {"BAIRRO_ENT", "bairro"},
                                                                 {"NUM_ENT", "numero"},
                                                                 {"CEP_ENT", "cep"},
                                                                 {"COMP_ENT", "complemento"}};
  // Delivery fields come from the order itself, not from the person's address.
  for (const auto& [coluna, membro] : kEntrega) c.Texto(coluna, Texto(pedido, membro));
  static const std::pair<const char*, const char*> kCobranca[] = {{"END_COB", "ENDERECO"},
                                                                  {"BAIRRO_COB", "BAIRRO"},
                                                                  {"NUM_COB", "NUM_END"},
                                                                  {"CEP_COB", "CEP"}};
  // Billing copies columns already written above, so it must come after the address loop.
  for (const auto& [destino, origem] : kCobranca) c.Texto(destino, c.TextoDe(origem));
  // Two postal codes are queued per order: the customer's, already reduced to digits, and the
  // delivery one.
  p.ceps.push_back({c.TextoDe("CEP"), Texto(endereco, "cidadeNome"),
                    integracao::SiglaUF(Texto(endereco, "estadoSigla"))});
  // The postal-code list holds 8 digits: a delivery code written "01310-100" would be cut.
  p.ceps.push_back({integracao::SoNumeros(c.TextoDe("CEP_ENT")), Texto(pedido, "cidadeNome"),
                    integracao::SiglaUF(Texto(pedido, "estadoSigla"))});
}

// The first payment: card terms by instalments, or boleto and PIX at 15 days. Payments
// that could not be read hold the order (reported where they were asked for).
void TMagazord::LePagamento(const std::string& codigo, PedidoMapeado& p) {
  // Only the first payment entry counts. When items is not an array or its first entry is not an
  // object, PGTO and ID_TRANSACAO are left unwritten rather than defaulted.
  const auto pagamentos = BuscaPagamentos(codigo);
  if (!pagamentos) throw plataformas::PedidoReportado("Pagamentos não lidos da API");
  const JsonNode itens = pagamentos->Root()["data"]["items"];
  if (!itens.IsArray()) return;
  const JsonNode e = itens[0];
  if (!e.IsObject()) return;
  LinhaCDS& c = p.pedido;
  const std::string condicao = integracao::SoNumeros(Texto(e, "condicaoPagamento"));
  const std::string forma = Texto(e, "formaPagamento");
  // Defaults of an empty transaction and PGTO "0" stand whenever no branch below overrides them.
  c.Texto("ID_TRANSACAO", "");
  c.Texto("PGTO", "0");
  // A card needs "CARTAO" in the form after accents are removed and it is upper-cased, plus at
  // least one digit in the condition. A condition such as "3x" becomes "3" and then 3 instalments;
  // text without digits never reaches the card branch.
  if (rtl::UpperCase(integracao::TiraAcentos(forma)).find("CARTAO") != std::string::npos &&
      !rtl::Trim(condicao).empty()) {
    const JsonNode cartao = e["cartao"];
    // A card sent as null keeps PGTO at "0". An absent card still gets terms, only without a
    // transaction id.
    if (Nulo(cartao)) return;
    if (cartao.IsObject()) c.Texto("ID_TRANSACAO", LeCampoJSON(cartao, "transacao"));
    const std::string prazos = plataformas::PrazosCartao(rtl::StrToIntDef(condicao, 0));
    c.Texto("PGTO", rtl::Trim(prazos).empty() ? "0" : prazos);
    return;
  }
  // Boleto is tried before PIX. Each needs its name upper-cased in the form and its member present
  // and not null, and the first match sets 15 days.
  for (const char* tipo : {"boleto", "pix"}) {
    const JsonNode meio = e[tipo];
    if (forma.find(rtl::UpperCase(tipo)) == std::string::npos || meio.IsNil() || Nulo(meio))
      continue;
    c.Texto("PGTO", "15 ");
    if (meio.IsObject()) c.Texto("ID_TRANSACAO", LeCampoJSON(meio, "transacao"));
    return;
  }
}

// Entries that are not objects are skipped. An unknown SKU throws out of MapeiaPedido, so none of
// the order's lines are kept, including those already added.
void TMagazord::LeItens(const JsonNode& rastreio, std::vector<LinhaCDS>& itens) {
  const JsonNode lista = rastreio["pedidoItem"];
  if (!lista.IsArray()) return;
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    if (!item.IsObject()) continue;
    const std::string sku = rtl::Trim(Texto(item, "produtoDerivacaoCodigo"));
    std::string codigo, cor, tam;
    // An item the ERP does not know holds the whole order until it does.
    if (!BuscaProdutoERP(sku, codigo, cor, tam))
      throw plataformas::PedidoIgnorado("Não foi possível encontrar o produto " +
                                        rtl::ValueExcerpt(sku) + " da API no ERP");
    const double preco = LeValorJSON(item, "valorUnitario");
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantidade"));
    // The unit price fills both the original and the sale price, so no item discount is carried.
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);
  }
}

// The ERP item of a store SKU as the export writes it ("code-colour-size", "code-colour",
// "code-size" or "code", as PRO 100 says).
bool TMagazord::BuscaProdutoERP(const std::string& sku, std::string& codigo, std::string& cor,
                                std::string& tam) {
  try {
    // The SKU is split at the first two dashes: "1001-002-M" gives produto "1001", meio "002" and
    // fim "M". A SKU without dashes leaves meio and fim empty.
    const auto p1 = sku.find('-');
    const std::string produto = sku.substr(0, p1);
    std::string meio, fim;
    if (p1 != std::string::npos) {
      const auto p2 = sku.find('-', p1 + 1);
      meio = sku.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1);
      if (p2 != std::string::npos) fim = sku.substr(p2 + 1);
    }
    const std::string param = rtl::Trim(FParamPRO100);
    // PRO 100 "3" filters colour and size, "2" colour only and "1" size only, taken from meio. Any
    // other value, "0" included, filters by code alone, and ordering by colour and size then picks
    // the first item.
    const bool comCor = param == "3" || param == "2";
    const bool comTam = param == "3" || param == "1";
    auto query = NovaQuery();
    auto& sql = query->SQL();
    sql.Add("SELECT DISTINCT TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM ");
    sql.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
    sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
    sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    // Only items the export would send can match, so a SKU the export never wrote is not found.
    exportaveis.Condicao(sql, {"TABPRECO", "PAITEN", "PRODUTO"}, false);
    sql.Add("AND PRODUTO.CODIGO = :CODIGO");
    if (comCor) sql.Add("AND PAITEN.COR = :COR");
    if (comTam) sql.Add("AND PAITEN.TAM = :TAM");
    sql.Add("ORDER BY PAITEN.COR, PAITEN.TAM");
    exportaveis.Liga(*query);
    query->ParamByName("CODIGO").SetAsString(produto);
    if (comCor) query->ParamByName("COR").SetAsString(meio);
    if (comTam) query->ParamByName("TAM").SetAsString(param == "3" ? fim : meio);
    query->Open();
    if (query->Eof()) return false;
    codigo = query->FieldByName("CODIGO").AsString();
    cor = query->FieldByName("COR").AsString();
    tam = query->FieldByName("TAM").AsString();
    return true;
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível verificar se existe o SKU no ERP. Exceção ") + e.what(), "E");
    return false;
  }
}
