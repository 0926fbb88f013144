// One store order mapped for the client datasets: its customer by one of three paths
// (guest, tax number on the order, customer account), the header with payment and carrier,
// and the simple items.
#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/magento2/TMagentoREST.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::EnderecoMagento;
using plataformas::LinhaCDS;
using plataformas::Maiusculo;
using plataformas::PedidoMapeado;

namespace {

// Compares the text Maiusculo gives for the member with "TRUE" and "1", so a member reading "true"
// or "1" is true, while "0", "yes", a blank value or an absent member is false.
bool Verdadeiro(const JsonNode& no, std::string_view membro) {
  const std::string v = Maiusculo(no, membro);
  return v == "TRUE" || v == "1";
}

}  // namespace

// Customer, header and items are read in that order because LeCabecalho takes the CNPJ that
// LeCliente stored in p.cliente. An exception from LeCliente, the customer look-up or LeItens
// leaves the function, so no partly mapped order is returned.
PedidoMapeado TMagentoREST::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  int pagina = 1;
  // Matches by node address, not by content, so only the very node held in FPedidosLidos gives its
  // page. The last match wins, and an order not found there is logged as page 1.
  for (const auto& lido : FPedidosLidos)
    if (&lido.no.Value() == &pedido.Value()) pagina = lido.pagina;
  RegistraLog(
      "Inicio da leitura do pedido " + p.chave + " da " + std::to_string(pagina) + "° página", "I");
  // Counted before the customer check, so orders dropped at the next line are counted too.
  ++FPedidosContados;  // examined; one held is read again at the next pass
  if (!LeCliente(pedido, p.chave, p))
    throw plataformas::PedidoIgnorado("pedido sem CPF/CNPJ do cliente");
  RegistraLog("Inicio da leitura do pedido " + p.chave + " da API", "I");
  LeCabecalho(pedido, p.cliente.TextoDe("CNPJ"), p.pedido);
  RegistraLog("Fim da leitura do pedido " + p.chave + " da API", "I");
  LeItens(pedido, p.chave, p.itens);
  return p;
}

// Returns false when no CPF/CNPJ can be found. Guest: digits of the billing vat_id. No
// customer_id: digits of customer_taxvat. Otherwise: the account's taxvat, then a default
// address's vat_id. An account that cannot be read throws instead of returning.
bool TMagentoREST::LeCliente(const JsonNode& pedido, const std::string& id, PedidoMapeado& p) {
  std::string documento;
  std::optional<JsonNode> conta;
  JsonNode origem = pedido["billing_address"];
  const bool convidado = Maiusculo(pedido, "customer_is_guest") == "1" ||
                         Maiusculo(pedido, "customer_is_guest") == "TRUE";
  // A guest with a blank vat_id is not rejected here; it falls through to the empty check below,
  // which logs it and returns false.
  if (convidado) {
    documento = integracao::SoNumeros(LeCampoJSON(origem, "vat_id"));
  } else if (pedido["customer_id"].IsNil()) {
    // A nil customer_taxvat and one with no digits both drop the order without the error log
    // further down.
    if (pedido["customer_taxvat"].IsNil()) return false;
    documento = integracao::SoNumeros(LeCampoJSON(pedido, "customer_taxvat"));
    if (documento.empty()) return false;
  } else {
    conta = BuscaClienteAPI(LeCampoJSON(pedido, "customer_id"));
    // The look-up reported why, once while it stands; the order is held without a report.
    if (!conta) throw plataformas::PedidoReportado("cliente não lido da API");
    origem = *conta;
    documento = integracao::SoNumeros(LeCampoJSON(*conta, "taxvat"));
    if (rtl::Trim(documento).empty())
      documento = BuscaDocumentoCliente((*conta)["addresses"], Maiusculo(*conta, "firstname"));
  }
  // For guests and the taxvat path, the name, email and addresses come from the order's billing
  // address. For the account path they come from the account read from the API.
  const std::string nome = Maiusculo(origem, "firstname");
  // For example, a taxvat of "abc" becomes "" after SoNumeros, so the order is logged with type
  // "E" and MapeiaPedido throws PedidoIgnorado.
  if (rtl::Trim(documento).empty()) {
    RegistraLog(
        "Cliente " + nome + " CPF/CNPJ " + documento + " não encontrado na API. Pedido: " + id,
        "E");
    return false;
  }
  RegistraLog("Inicio da leitura do cliente " + nome + " CPF/CNPJ " + documento + " da API", "I");
  LinhaCDS& c = p.cliente;
  c.Texto("CNPJ", documento);
  // The middle name is only read when an account was fetched. Billing-address customers pass "" in
  // its place.
  c.Texto("NOME", integracao::JuntaNome(nome, conta ? Maiusculo(origem, "middlename") : "",
                                        Maiusculo(origem, "lastname")));
  c.Texto("EMAIL", Maiusculo(origem, "email"));
  if (conta)
    EnderecosConta(*conta, p, true);
  else
    LeClienteEndereco(pedido, p);
  RegistraLog(
      "Fim da leitura do cliente " + c.TextoDe("NOME") + " CPF/CNPJ " + documento + " da API", "I");
  return true;
}

// The billing address fills the main address, the billing address and the CEP. The shipping
// address comes only from the first shipping assignment. Either part is skipped when its node is
// not an object.
void TMagentoREST::LeClienteEndereco(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode cobranca = pedido["billing_address"];
  if (cobranca.IsObject()) {
    const EnderecoMagento e = Rua(cobranca);
    Principal(p.cliente, e, cobranca);
    Cobranca(p.cliente, e, cobranca);
    Cep(p, cobranca);
  }
  const JsonNode entrega =
      pedido.Find("extension_attributes.shipping_assignments[0].shipping.address");
  if (entrega.IsObject()) Entrega(p.cliente, Rua(entrega), entrega, true);
}

// PGTO, SIT_DUP and ID_TRANSACAO get defaults before the payment node is read, so an order with no
// payment object, or with an unlisted method, still carries "0", "" and "".
void TMagentoREST::LeCabecalho(const JsonNode& pedido, const std::string& documento, LinhaCDS& c) {
  const rtl::TDateTime emissao = integracao::DataISO(LeCampoJSON(pedido, "created_at"));
  c.Data("DTDIGITA", emissao);
  c.Data("DT_EMISSAO", emissao);
  c.Texto("PED_CLI", ChavePedido(pedido));
  c.Texto("PGTO", "0");
  c.Texto("CODREP", BuscaRepresentanteCliente(documento));
  c.Texto("SIT_DUP", "");
  c.Texto("ID_TRANSACAO", "");
  const JsonNode pagamento = pedido["payment"];
  if (pagamento.IsObject()) {
    c.Texto("ID_TRANSACAO", Maiusculo(pagamento, "last_trans_id"));
    const std::string metodo = rtl::Trim(LeCampoJSON(pagamento, "method"));
    if (metodo == "moipcc" || metodo == "pagarme_creditcard" ||
        metodo == "pagarme_two_creditcard") {
      c.Texto("SIT_DUP", BuscaSituacaoMoeda("3", ""));
      const JsonNode info = pedido.Find("extension_attributes.payment_additional_info");
      // Stops at the first entry keyed installments or cc_installments, even when its value is
      // blank, which leaves PGTO at "0". A value that is not a number goes to Prazos as 0.
      for (std::size_t i = 0; i < info.Count(); ++i) {
        const std::string chave = rtl::Trim(LeCampoJSON(info[i], "key"));
        if (chave != "installments" && chave != "cc_installments") continue;
        const std::string valor = LeCampoJSON(info[i], "value");
        if (!rtl::Trim(valor).empty())
          c.Texto("PGTO", Prazos(rtl::StrToIntDef(rtl::Trim(valor), 0)));
        break;
      }
    } else if (metodo == "moipboleto" || metodo == "pagarme_billet") {
      c.Texto("SIT_DUP", BuscaSituacaoMoeda("2", ""));
      c.Texto("PGTO", "7 ");
    } else if (metodo == "mercadopago_custom_pix" || metodo == "pagarme_pix" ||
               metodo == "openpix_pix") {
      c.Texto("SIT_DUP", BuscaSituacaoMoeda("8", "PX"));
    } else if (metodo == "checkmo" || metodo == "adminpaymentmethod") {
      c.Texto("SIT_DUP", BuscaSituacaoMoeda("2", ""));
    }
  }
  c.Texto("TAB_TRANS", "");
  const JsonNode metodoEnvio =
      pedido.Find("extension_attributes.shipping_assignments[0].shipping.method");
  // Only a scalar method is used; an object, an array or a missing node leaves TAB_TRANS empty.
  if (!metodoEnvio.IsNil() && !metodoEnvio.IsObject() && !metodoEnvio.IsArray()) {
    const std::string metodo = metodoEnvio.Text();
    // The tail of the method text, taken from Length - 3, is treated as the carrier code. It is
    // kept only when ExisteTransportadora finds it.
    const std::string codigo = rtl::Copy(metodo, rtl::Length(metodo) - 3, 4);
    if (!codigo.empty() && ExisteTransportadora(codigo)) c.Texto("TAB_TRANS", codigo);
  }
  const double frete = LeValorJSON(pedido, "shipping_amount");
  // CIF is "1" when shipping_amount is exactly 0 and "2" for any other amount.
  c.Texto("CIF", frete == 0 ? "1" : "2");
  c.Numero("FRETE", frete);
}

// Only items whose product_type is "simple" become rows. The first SKU that ExisteItemERP rejects
// throws, so rows already appended are lost along with the whole mapped order.
void TMagentoREST::LeItens(const JsonNode& pedido, const std::string& id,
                           std::vector<LinhaCDS>& itens) {
  RegistraLog("Inicio da leitura dos itens do pedido " + id + " da API", "I");
  const JsonNode lista = pedido["items"];
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    if (LeCampoJSON(item, "product_type") != "simple") continue;
    const std::string sku = Maiusculo(item, "sku");
    const plataformas::SkuMagento partes = SeparaSKU(sku);
    if (!ExisteItemERP(partes)) {
      RegistraLog("Não foi possível encontrar o produto " + partes.codigo + "-" + partes.cor + "-" +
                      partes.tam + " da API no ERP ",
                  "E");
      // The order waits whole for the product rather than going in without this item.
      throw plataformas::PedidoIgnorado("produto " + rtl::ValueExcerpt(sku) +
                                        " não encontrado no ERP");
    }
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", partes.codigo);
    linha.Texto("COR", partes.cor);
    linha.Texto("TAM", partes.tam);
    const double qtde = LeValorJSON(item, "qty_ordered");
    linha.Numero("QTDE", qtde);
    // When the item has a parent_item object, price, discount and original price are all read from
    // the parent, not from the simple item.
    const JsonNode precos = item["parent_item"].IsObject() ? item["parent_item"] : item;
    const double desconto = LeValorJSON(precos, "discount_amount");
    double preco = LeValorJSON(precos, "price");
    linha.Numero("PRECO_ORIG", LeValorJSON(precos, "original_price"));
    // Spreads the line discount over the units. For example, qty 2 at 50.00 with discount 10.00
    // gives (2 × 50 − 10) / 2 = 45.00. A quantity of 0 skips the division and keeps the list
    // price.
    if (desconto > 0 && qtde != 0) preco = (qtde * preco - desconto) / qtde;
    linha.Numero("PRECO", preco);
    if (qtde == 0)
      RegistraLog("Item com quantidade zerada. Pedido " + id + " Item " + partes.codigo + " - " +
                      partes.cor + " - " + partes.tam,
                  "E");
    RegistraLog("Lido item " + sku, "I");
  }
  RegistraLog("Fim da leitura dos itens do pedido " + id + " da API", "I");
}

// Returns the digits of the first address that has a non-blank vat_id and is the default billing
// or default shipping address. Returns "" when there is none or when reading the addresses throws,
// and logs only the throw.
std::string TMagentoREST::BuscaDocumentoCliente(const JsonNode& enderecos,
                                                const std::string& nome) {
  try {
    for (std::size_t i = 0; i < enderecos.Count(); ++i) {
      const JsonNode e = enderecos[i];
      const std::string vat = integracao::SoNumeros(LeCampoJSON(e, "vat_id"));
      if (rtl::Trim(vat).empty()) continue;
      if (Verdadeiro(e, "default_billing") || Verdadeiro(e, "default_shipping")) return vat;
    }
  } catch (const std::exception&) {
    RegistraLog("Não foi possível buscar CPF/CNPJ do cliente " + nome + " na API", "E");
  }
  return "";
}

// Looks up the representative of the ENTIDADE row whose CNPJ equals the formatted document.
// Returns "" when no row matches or the query throws, and logs only the throw.
std::string TMagentoREST::BuscaRepresentanteCliente(const std::string& documento) {
  const std::string formatado = integracao::FormataCPFCNPJ(documento);
  try {
    auto query = NovaQuery();
    query->SQL().Add("SELECT CLI.CODREP ");
    query->SQL().Add("FROM " + DBLocal("ENTIDADE") + " CLI ");
    query->SQL().Add("WHERE CLI.CNPJ = :CNPJ");
    query->ParamByName("CNPJ").SetAsString(formatado);
    query->Open();
    return query->Eof() ? "" : query->FieldByName("CODREP").AsString();
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível buscar o representante do cliente CNPJ/CPF " + formatado +
                    " no ERP. Exceção " + e.what(),
                "E");
    return "";
  }
}
