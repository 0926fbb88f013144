// New store orders mapped with their buyer, payment, carrier and items for the client
// datasets; an order is taken whole or not at all.
#include <exception>
#include <stdexcept>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/kit/PrazosCartao.h"
#include "plataformas/traycorp/TTrayCorp.h"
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

// Strips accents and then upper-cases, so "Cartão" and "CARTAO" give the same text; the store's
// list lookups and the "CARTAO" match use it.
std::string Dobrado(const std::string& texto) {
  return rtl::UpperCase(integracao::TiraAcentos(texto));
}

// A plain substring test that keeps case, so callers fold the text before calling, as with Dobrado
// or rtl::UpperCase.
bool Contem(const std::string& texto, const char* parte) {
  return texto.find(parte) != std::string::npos;
}

// A member the order must hold, of the kind it must be.
JsonNode Exige(const JsonNode& pedido, const char* membro, bool lista) {
  // A member that is missing, null or of the other kind fails the check below and throws; the
  // message names the member, and the whole order is left out.
  const JsonNode no = pedido[membro];
  if (lista ? !no.IsArray() : !no.IsObject())
    throw std::runtime_error(std::string("Pedido sem ") + (lista ? "a lista " : "o objeto ") +
                             membro);
  return no;
}

JsonNode PrimeiroObjeto(const JsonNode& lista) {
  // Only the first entry counts. An empty list, or one whose first entry is not an object, gives
  // an empty node, and callers test that with IsNil.
  if (lista.Count() == 0 || !lista[0].IsObject()) return JsonNode();
  return lista[0];
}

}  // namespace

std::string TTrayCorp::ChavePedido(const JsonNode& pedido) const {
  // The order's key is "EC" before the pedidoId text, e.g. pedidoId 501 gives "EC501"; PED_CLI and
  // every log line carry it.
  return "EC" + Texto(pedido, "pedidoId");
}

void TTrayCorp::FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                            const std::string& motivo) {
  // The failure is counted first, then reported with the page the order came from; motivo goes
  // both inside the message and as its own argument.
  ++FPedidosFalhos;
  ReportaFalhaPedido(chave,
                     "Não foi possível buscar o pedido " + chave + " da página " +
                         std::to_string(pedido.pagina) + ". Exceção " + motivo,
                     motivo);
}

PedidoMapeado TTrayCorp::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  RegistraLog("Lendo pedido " + p.chave + " da " + std::to_string(PaginaDe(pedido)) + "° página",
              "I");
  // The payment is read before anything else, so an order with an unknown payment method throws
  // before any buyer field is filled.
  const std::string pagamento = FormaPagamento(pedido, p.chave);
  // The buyer must be an object; LeComprador relies on this check and reads it without one.
  const JsonNode usuario = Exige(pedido, "usuario", false);
  std::string documento = Texto(usuario, "cnpj");
  // CNPJ comes first and CPF is the fallback; a blank CNPJ, even one of spaces, counts as absent.
  if (rtl::Trim(documento).empty()) documento = Texto(usuario, "cpf");
  // Without a document the order would be tied to another buyer.
  if (rtl::Trim(documento).empty()) throw PedidoIgnorado("Pedido sem CPF/CNPJ do comprador");
  // Either document goes into the CNPJ column, which is the buyer's key, so two orders with one
  // CPF meet in one buyer.
  p.cliente.Texto("CNPJ", documento);
  // The order matters: buyer, then header, then items. An unknown product in LeItens throws after
  // the rest was filled, and the partly filled p never returns.
  LeComprador(pedido, pagamento, p);
  LeCabecalho(pedido, pagamento, p);
  LeItens(pedido, p.itens);
  return p;
}

// The name of the order's payment method; "" when the order names none.
std::string TTrayCorp::FormaPagamento(const JsonNode& pedido, const std::string& chave) {
  // An order without a payment list throws here; an empty list gives "", and no list lookup
  // happens.
  const JsonNode primeiro = PrimeiroObjeto(Exige(pedido, "pagamento", true));
  if (primeiro.IsNil()) return "";
  // Called only once a payment is present, so an order with an empty payment list does not wait
  // for the store's payment list.
  ExigeLista(kListaPagamento, chave);
  const std::string id = Texto(primeiro, "formaPagamentoId");
  // The id is folded the same way as the list's keys; an id absent from the list throws and
  // rejects the order.
  const TStrObj* forma = FLstFormaPagamento.Find(Dobrado(id));
  if (!forma)
    throw std::runtime_error("Forma de pagamento " + rtl::ValueExcerpt(id) +
                             " não encontrada na lista");
  return forma->Value;
}

void TTrayCorp::LeComprador(const JsonNode& pedido, const std::string& pagamento,
                            PedidoMapeado& p) {
  // No Exige here: MapeiaPedido has already checked that usuario is an object.
  const JsonNode usuario = pedido["usuario"];
  LinhaCDS& c = p.cliente;
  c.Texto("NOME", Texto(usuario, "nome"));
  c.Texto("FANTASIA", Texto(usuario, "nome"));
  c.Texto("EMAIL", LeCampoJSON(usuario, "email"));
  c.Texto("TELEFONE", LeCampoJSON(usuario, "telefoneResidencial"));
  // FAX repeats the residential phone, since the order carries only one number.
  c.Texto("FAX", LeCampoJSON(usuario, "telefoneResidencial"));

  // Only the first address is used. Without one, the address columns and CEP entry are left unset.
  const JsonNode endereco = PrimeiroObjeto(Exige(pedido, "pedidoEndereco", true));
  if (!endereco.IsNil()) {
    std::string cep = Texto(endereco, "cep");
    // Removes the first hyphen only, e.g. "01415-001" becomes "01415001".
    if (const auto traco = cep.find('-'); traco != std::string::npos) cep.erase(traco, 1);
    static const std::pair<const char*, const char*> kEndereco[] = {{"ENDERECO", "endereco"},
                                                                    {"BAIRRO", "bairro"},
                                                                    {"COMPLEMENTO", "complemento"},
                                                                    {"NUM_END", "numero"}};
    for (const auto& [coluna, membro] : kEndereco) c.Texto(coluna, Texto(endereco, membro));
    c.Texto("CEP", cep);
    // The copies read back the columns just written, so this must run after them; delivery and
    // billing then equal the main address.
    static const std::pair<const char*, const char*> kCopias[] = {
        {"END_ENT", "ENDERECO"}, {"BAIRRO_ENT", "BAIRRO"}, {"NUM_ENT", "NUM_END"},
        {"CEP_ENT", "CEP"},      {"END_COB", "ENDERECO"},  {"BAIRRO_COB", "BAIRRO"},
        {"NUM_COB", "NUM_END"},  {"CEP_COB", "CEP"},
    };
    for (const auto& [destino, origem] : kCopias) c.Texto(destino, c.TextoDe(origem));
    // Adds one CEP entry per order, with the trimmed CEP, city and state.
    p.ceps.push_back({rtl::Trim(cep), Texto(endereco, "cidade"), Texto(endereco, "estado")});
  }

  // Names are tested in this order, so "Cartão ou Boleto" takes the boleto history. The card test
  // uses the folded name so that "Cartão" matches. Any other name leaves HISTORICO empty.
  const std::string nome = rtl::UpperCase(pagamento);
  std::string historico;
  if (Contem(nome, "BOLETO"))
    historico = HistoricoMoeda("2", "");
  else if (Contem(Dobrado(pagamento), "CARTAO"))
    historico = HistoricoMoeda("3", "");
  else if (Contem(nome, "PIX"))
    historico = HistoricoMoeda("0", "PX");
  c.Texto("HISTORICO", historico);
}

void TTrayCorp::LeCabecalho(const JsonNode& pedido, const std::string& pagamento,
                            PedidoMapeado& p) {
  LinhaCDS& c = p.pedido;
  // One ISO date fills typing, issue and delivery dates.
  const rtl::TDateTime data = integracao::DataISO(Texto(pedido, "data"));
  c.Data("DTDIGITA", data);
  c.Data("DT_EMISSAO", data);
  c.Data("ENTREGA", data);
  c.Texto("PED_CLI", p.chave);
  c.Numero("FRETE", LeValorJSON(pedido, "valorFrete"));
  c.Texto("CIF", "1");

  // pagamento is known to be an array here, because FormaPagamento already required it.
  const JsonNode primeiro = PrimeiroObjeto(pedido["pagamento"]);
  if (!primeiro.IsNil()) {
    std::string pgto = "0";
    const std::string parcelas = Texto(primeiro, "numeroParcelas");
    // Card terms need a non-blank parcel count. "Cartão ou Boleto" with "2" gives "30 60 ", while
    // with "" it falls to the boleto branch. A count that is not an integer becomes 0, and a blank
    // result from PrazosCartao becomes "0".
    if (Contem(Dobrado(pagamento), "CARTAO") && !rtl::Trim(parcelas).empty()) {
      pgto = plataformas::PrazosCartao(rtl::StrToIntDef(rtl::Trim(parcelas), 0));
      if (rtl::Trim(pgto).empty()) pgto = "0";
    } else if (Contem(rtl::UpperCase(pagamento), "BOLETO")) {
      // The boleto default is "14 " with its trailing space; a configured VencBoleto such as "28
      // 56" replaces it as written. A method that is neither card nor boleto keeps "0".
      pgto = FVencBoleto.empty() ? "14 " : FVencBoleto;
    }
    c.Texto("PGTO", pgto);
  }

  std::string transportadora;
  // frete must be an object even when the order names no contract.
  const std::string contrato = Texto(Exige(pedido, "frete", false), "freteContrato");
  // The carrier comes from the store's list: an order that names one waits for it.
  if (!contrato.empty()) ExigeLista(kListaEnvio, p.chave);
  if (!contrato.empty())
    if (const TStrObj* envio = FLstFormaEnvio.Find(Dobrado(contrato))) {
      const std::string codigo = rtl::Trim(envio->Value);
      if (!codigo.empty() && ExisteTransportadora(codigo)) transportadora = envio->Value;
    }
  c.Texto("TAB_TRANS", transportadora);
}

void TTrayCorp::LeItens(const JsonNode& pedido, std::vector<LinhaCDS>& itens) {
  const JsonNode lista = Exige(pedido, "itens", true);
  // Entries that are not objects are skipped without error.
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    if (!item.IsObject()) continue;
    const std::string variante = rtl::Trim(Texto(item, "produtoVarianteId"));
    std::string codigo, cor, tam;
    // A line the ERP does not know holds the whole order until it does.
    if (!ItemPorIdEcom(variante, codigo, cor, tam))
      throw PedidoIgnorado("produto " + rtl::ValueExcerpt(variante) +
                           " da API não encontrado no ERP");
    // A line is appended only after its product was found. Lines appended before a later throw go
    // with the whole order, because the exception leaves MapeiaPedido.
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantidade"));
    linha.Numero("PRECO_ORIG", LeValorJSON(item, "precoVenda"));
    // PRECO and PRECO_ORIG both take precoVenda.
    linha.Numero("PRECO", LeValorJSON(item, "precoVenda"));
  }
}
