// New store orders: the full record of each, mapped with its customer, payment, freight and
// items for the client datasets.
#include <algorithm>
#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/vtex/TVTex.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::PedidoIgnorado;
using plataformas::PedidoMapeado;

namespace {

// Store texts reach the ERP upper-cased.
constexpr auto& Texto = plataformas::Maiusculo;

// Customer names are stored with accents folded and upper-cased, which is how the test's customer
// comes out as JOAO D'AVILA.
std::string NomeERP(const std::string& nome) {
  return rtl::UpperCase(integracao::TiraAcentos(nome));
}

// The first entry of an array member, when it is an object.
JsonNode PrimeiroObjeto(const JsonNode& no, std::string_view membro) {
  // Each failure gives an empty node: a parent that is not an object, a missing or empty array, or
  // a first entry that is not an object. Callers can chain these lookups and test IsNil once at
  // the end.
  if (!no.IsObject()) return JsonNode();
  const JsonNode lista = no[membro];
  if (!lista.IsArray() || lista.Count() == 0 || !lista[0].IsObject()) return JsonNode();
  return lista[0];
}

// Credit-card terms: 30 days a month for each instalment, each padded to 3 characters.
std::string PrazosCartao(const std::string& parcelas) {
  // Blank or non-numeric input gives k = 0 and an empty string. For "3", the terms "30", "60" and
  // "90" are each padded to three characters, giving "30 60 90 ". The resize only pads and never
  // shortens a longer number.
  const int k = rtl::StrToIntDef(rtl::Trim(parcelas), 0);
  std::string pgto;
  for (int i = 1; i <= k; ++i) {
    std::string dias = std::to_string(30 * i);
    dias.resize(std::max<std::size_t>(dias.size(), 3), ' ');
    pgto += dias;
  }
  return pgto;
}

}  // namespace

// The store's orderId gets an "EC_" prefix, the same form LeCabecalho writes to PED_CLI, so a read
// order can be matched to its ERP order.
std::string TVTex::ChavePedido(const JsonNode& pedido) const {
  return "EC_" + LeCampoJSON(pedido, "orderId", true);
}

void TVTex::FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                        const std::string& motivo) {
  ++FPedidosFalhos;
  // The three-character "EC_" prefix is dropped so the message shows the bare store id. A key of
  // three characters or fewer is reported as it is.
  const std::string id = chave.size() > 3 ? chave.substr(3) : chave;
  ReportaFalhaPedido(chave,
                     "Não foi possível buscar o pedido " + id + " da página " +
                         std::to_string(pedido.pagina) + ". Exceção " + motivo,
                     motivo);
}

PedidoMapeado TVTex::MapeiaPedido(const JsonNode& entrada) {
  PedidoMapeado p;
  p.chave = LeCampoJSON(entrada, "orderId", true);
  RegistraLog("Lendo pedido " + p.chave + " da " + std::to_string(PaginaDe(entrada)) + "° página",
              "I");
  const auto documento = BuscaPedidoAPI(p.chave);
  // The store's refusal was reported where it was asked for.
  if (!documento) throw plataformas::PedidoReportado("Pedido não lido da API");
  const JsonNode pedido = documento->Root();
  // LeCliente must run before LeCabecalho. It blanks HISTORICO, which LePagamento (called from
  // LeCabecalho) then fills for the payment groups it knows.
  LeCliente(pedido, p);
  LeCabecalho(pedido, p.chave, p);
  LeItens(pedido, p.itens);
  return p;
}

void TVTex::LeCliente(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode perfil = pedido["clientProfileData"];
  // Without its own customer an order would be tied to another one's.
  if (!perfil.IsObject()) throw PedidoIgnorado("Pedido sem cliente");
  // The company document is tried first; only its digits are kept. When it is blank, the personal
  // document is used instead.
  std::string documento = integracao::SoNumeros(Texto(perfil, "corporateDocument"));
  if (rtl::Trim(documento).empty()) documento = integracao::SoNumeros(Texto(perfil, "document"));

  LinhaCDS& c = p.cliente;
  c.Texto("CNPJ", documento);
  // A document of up to 11 digits, or an empty one, is treated as a person and gets first and last
  // name. A longer one is treated as a company and gets its corporate and trade names.
  if (documento.size() <= 11) {
    const std::string nome = NomeERP(Texto(perfil, "firstName") + " " + Texto(perfil, "lastName"));
    c.Texto("NOME", nome);
    c.Texto("FANTASIA", nome);
  } else {
    c.Texto("NOME", NomeERP(Texto(perfil, "corporateName")));
    c.Texto("FANTASIA", NomeERP(Texto(perfil, "tradeName")));
  }
  c.Texto("EMAIL", LeCampoJSON(perfil, "email"));
  c.Texto("TELEFONE", LeCampoJSON(perfil, "phone"));
  c.Texto("HISTORICO", "");

  const JsonNode endereco = PrimeiroObjeto(pedido["shippingData"], "selectedAddresses");
  // Without a shipping address, the customer keeps only identity and contact columns, and no entry
  // is added to p.ceps.
  if (endereco.IsNil()) return;
  std::string cep = Texto(endereco, "postalCode");
  // Only the first hyphen is removed, so "01310-100" becomes "01310100".
  if (const auto traco = cep.find('-'); traco != std::string::npos) cep.erase(traco, 1);
  static const std::pair<const char*, const char*> kEndereco[] = {{"ENDERECO", "street"},
                                                                  {"BAIRRO", "neighborhood"},
                                                                  {"COMPLEMENTO", "complement"},
                                                                  {"NUM_END", "number"}};
  for (const auto& [coluna, membro] : kEndereco) c.Texto(coluna, Texto(endereco, membro));
  c.Texto("CEP", cep);
  static const std::pair<const char*, const char*> kCopias[] = {
      {"END_ENT", "ENDERECO"}, {"BAIRRO_ENT", "BAIRRO"}, {"NUM_ENT", "NUM_END"}, {"CEP_ENT", "CEP"},
      {"END_COB", "ENDERECO"}, {"BAIRRO_COB", "BAIRRO"}, {"NUM_COB", "NUM_END"}, {"CEP_COB", "CEP"},
  };
  // The delivery and billing columns copy values already written, so this loop must follow the
  // address loop and the CEP assignment.
  for (const auto& [destino, origem] : kCopias) c.Texto(destino, c.TextoDe(origem));
  p.ceps.push_back({rtl::Trim(cep), Texto(endereco, "city"), Texto(endereco, "state")});
}

void TVTex::LeCabecalho(const JsonNode& pedido, const std::string& id, PedidoMapeado& p) {
  LinhaCDS& c = p.pedido;
  // The one creation date serves as the typing, issue and delivery dates.
  const rtl::TDateTime data = integracao::DataISO(Texto(pedido, "creationDate"));
  c.Data("DTDIGITA", data);
  c.Data("DT_EMISSAO", data);
  c.Data("ENTREGA", data);
  c.Texto("PED_CLI", "EC_" + id);

  c.Texto("TAB_TRANS", "");
  const JsonNode logistica = PrimeiroObjeto(pedido["shippingData"], "logisticsInfo");
  const JsonNode entrega = PrimeiroObjeto(logistica, "deliveryIds");
  if (!entrega.IsNil()) {
    // The last four characters of courierId are used only when the ERP has that carrier; otherwise
    // TAB_TRANS stays empty.
    const std::string codigo = rtl::RightStr(LeCampoJSON(entrega, "courierId"), 4);
    if (ExisteTransportadora(codigo)) c.Texto("TAB_TRANS", codigo);
  }

  // These defaults stay when there is no payment or its group is unknown.
  c.Texto("SIT_DUP", "");
  c.Texto("PGTO", "0");
  LePagamento(pedido, p);

  double frete = 0;
  const JsonNode totais = pedido["totals"];
  // Amounts arrive in cents: a SHIPPING total of 1500 gives a freight of 15. If there are several
  // SHIPPING entries, the last one wins. CIF is "2" when freight is charged and "1" when it is
  // zero.
  for (std::size_t i = 0; i < totais.Count(); ++i)
    if (totais[i].IsObject() && Texto(totais[i], "id") == "SHIPPING")
      frete = LeValorJSON(totais[i], "value") / 100;
  c.Numero("FRETE", frete);
  c.Texto("CIF", frete != 0 ? "2" : "1");
}

// The payment group of the first payment of the first transaction.
void TVTex::LePagamento(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode transacao = PrimeiroObjeto(pedido["paymentData"], "transactions");
  const JsonNode pagamento = PrimeiroObjeto(transacao, "payments");
  if (pagamento.IsNil()) return;
  const std::string grupo = rtl::Trim(LeCampoJSON(pagamento, "group"));
  std::string tipo, abrev;
  // A card payment with blank installments keeps PGTO at "0".
  if (grupo == "creditCard") {
    tipo = "3";
    const std::string parcelas = LeCampoJSON(pagamento, "installments");
    if (!rtl::Trim(parcelas).empty()) p.pedido.Texto("PGTO", PrazosCartao(parcelas));
  } else if (grupo == "bankInvoice") {
    tipo = "2";
    p.pedido.Texto("PGTO", "1 ");
  } else if (grupo == "instantPayment") {
    tipo = "0";
    abrev = "PX";
    p.pedido.Texto("PGTO", "1 ");
  } else {
    // An unknown group returns before HISTORICO and SIT_DUP are set, so the defaults from
    // LeCliente and LeCabecalho stay.
    return;
  }
  p.cliente.Texto("HISTORICO", HistoricoMoeda(tipo, abrev));
  p.pedido.Texto("SIT_DUP", BuscaSituacaoMoeda(tipo, abrev));
}

void TVTex::LeItens(const JsonNode& pedido, std::vector<LinhaCDS>& itens) {
  const JsonNode lista = pedido["items"];
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    // Entries that are not objects are skipped without a report.
    if (!item.IsObject()) continue;
    const std::string sku = rtl::Trim(Texto(item, "id"));
    std::string codigo, tam, cor;
    // A line the ERP does not know holds the whole order until it does.
    if (!BuscaProdutoERP(sku, codigo, tam, cor))
      throw PedidoIgnorado("produto " + rtl::ValueExcerpt(sku) + " da API não encontrado no ERP");
    // Prices are in cents, so 4490 becomes 44.90. FbPrecosSite chooses between the selling price
    // and the list price. PRECO_ORIG and PRECO get the same value here.
    const double preco = LeValorJSON(item, FbPrecosSite ? "sellingPrice" : "price") / 100;
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantity"));
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);
  }
}

bool TVTex::BuscaProdutoERP(const std::string& sku, std::string& codigo, std::string& tam,
                            std::string& cor) {
  // ItemPorIdEcom takes colour before size, so the argument order here differs from this method's
  // own parameters.
  return ItemPorIdEcom(sku, codigo, cor, tam);
}
