// One new store order mapped for the client datasets: its customer account, the header
// with transaction id, payment and carrier, and its items as the ERP products they are.
#include <cmath>
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/magento2/TMagentoQel.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;

PedidoMapeado TMagentoQel::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  const std::string id = IdPedido(pedido);
  int pagina = 1;
  // The page is found by comparing the addresses of the JSON values, so it is only found when
  // pedido is a node taken from FPedidosLidos; otherwise the log says page 1.
  for (const auto& lido : FPedidosLidos)
    if (&lido.no.Value() == &pedido.Value()) pagina = lido.pagina;
  RegistraLog(
      "Inicio da leitura do pedido " + id + " da " + std::to_string(pagina) + "° página na API",
      "I");
  // An order goes to the ERP with its own customer row, or waits for the next pass.
  if (!LeCliente(pedido, p)) throw plataformas::PedidoIgnorado("cliente sem CPF/CNPJ na API");
  LeCabecalho(pedido, id, p.pedido);
  LeItens(pedido, id, p.itens);
  // Counted only once the customer, header and items are all mapped; a throw from any of them
  // leaves the count unchanged.
  ++FPedidosContados;
  return p;
}

bool TMagentoQel::LeCliente(const JsonNode& pedido, PedidoMapeado& p) {
  const std::string id = LeCampoJSON(pedido, "customer_id", true);
  const auto conta = BuscaClienteAPI(id);
  // The look-up reported why, once while it stands; the order is held without a report.
  if (!conta)
    throw plataformas::PedidoReportado("cliente " + rtl::ValueExcerpt(id) + " não lido da API");
  const std::string documento = integracao::SoNumeros(LeCampoJSON(*conta, "taxvat", true));
  // Only the digits of taxvat are kept, e.g. "123.456.789-01" becomes "12345678901"; an account
  // with no digits returns false, and MapeiaPedido then skips the order as ignored.
  if (rtl::Trim(documento).empty()) return false;
  const std::string nome = LeCampoJSON(*conta, "firstname", true);
  RegistraLog("Inicio da leitura do cliente " + nome + " CPF/CNPJ " + documento + " da API", "I");
  LinhaCDS& c = p.cliente;
  c.Texto("CNPJ", documento);
  // The ERP name joins first, middle and last names from the account, not from the order.
  c.Texto("NOME", integracao::JuntaNome(nome, LeCampoJSON(*conta, "middlename", true),
                                        LeCampoJSON(*conta, "lastname", true)));
  c.Texto("EMAIL", LeCampoJSON(*conta, "email", true));
  EnderecosConta(*conta, p, false);
  RegistraLog(
      "Fim da leitura do cliente " + c.TextoDe("NOME") + " CPF/CNPJ " + documento + " da API", "I");
  return true;
}

namespace {

// The "gateway_tid" inside the "response" entry of the payment's additional information.
std::string IdTransacao(const JsonNode& info, const std::function<void(const std::string&)>& log) {
  // Only the first entry keyed "response" whose value parses to an object decides the result.
  // Values that are too large or not objects are logged and skipped, and values that are not JSON
  // are skipped silently. If the object has no gateway_tid, the result is empty even when later
  // entries have one.
  for (std::size_t i = 0; i < info.Count(); ++i) {
    const JsonNode entrada = info[i];
    if (!entrada.IsObject() || rtl::Trim(LeCampoJSON(entrada, "key")) != "response") continue;
    JsonNode valor;
    try {
      valor = integracao::LeJson(LeCampoJSON(entrada, "value"));
    } catch (const integracao::JsonGrandeDemais& e) {
      log(e.what());
      continue;
    }
    if (valor.IsNil()) continue;  // not JSON
    if (!valor.IsObject()) {
      log("o valor não é um objeto JSON");
      continue;
    }
    const JsonNode tid = valor["gateway_tid"];
    if (tid.IsNil()) return "";
    // A tid that is not a string keeps its JSON text, e.g. the number 12345 becomes "12345".
    return tid.Value().is_string() ? tid.Text() : tid.Value().dump();
  }
  return "";
}

}  // namespace

void TMagentoQel::LeCabecalho(const JsonNode& pedido, const std::string& id, LinhaCDS& c) {
  const rtl::TDateTime emissao = integracao::DataISO(LeCampoJSON(pedido, "created_at", true));
  c.Data("DTDIGITA", emissao);
  c.Data("DT_EMISSAO", emissao);
  c.Texto("PED_CLI", "EC" + id);
  // PGTO starts at "0" and SIT_DUP empty; only the three payment methods below change them, so any
  // other method keeps both.
  c.Texto("PGTO", "0");
  c.Numero("VLR_DESC", std::fabs(LeValorJSON(pedido, "discount_amount")));
  c.Texto("SIT_DUP", "");
  const JsonNode info = pedido.Find("extension_attributes.payment_additional_info");
  c.Texto("ID_TRANSACAO", IdTransacao(info, [this](const std::string& motivo) {
            RegistraLog(
                "Nao foi possivel converter o JSON para buscar o ID de Transacao na API. "
                "Excecao: " +
                    motivo,
                "I");
          }));
  const JsonNode pagamento = pedido["payment"];
  if (pagamento.IsObject()) {
    const std::string metodo = rtl::Trim(LeCampoJSON(pagamento, "method"));
    if (metodo == "omny_creditcard") {
      c.Texto("SIT_DUP", BuscaSituacaoMoeda("3", ""));
      // Only the first installments or cc_installments entry counts. A blank value keeps PGTO at
      // "0"; "3" passes 3 to Prazos, and a non-number passes 0.
      for (std::size_t i = 0; i < info.Count(); ++i) {
        const std::string chave = rtl::Trim(LeCampoJSON(info[i], "key"));
        if (chave != "installments" && chave != "cc_installments") continue;
        const std::string valor = LeCampoJSON(info[i], "value");
        if (!rtl::Trim(valor).empty())
          c.Texto("PGTO", Prazos(rtl::StrToIntDef(rtl::Trim(valor), 0)));
        break;
      }
    } else if (metodo == "omny_billet") {
      c.Texto("SIT_DUP", BuscaSituacaoMoeda("2", ""));
      c.Texto("PGTO", "0 ");
    } else if (metodo == "omny_pix") {
      c.Texto("SIT_DUP", BuscaSituacaoMoeda("8", "PX"));
      c.Texto("PGTO", "0 ");
    }
  }
  c.Texto("TAB_TRANS", "");
  const JsonNode envio = pedido.Find("extension_attributes.shipping_assignments[0].shipping");
  if (envio.IsObject()) {
    const std::string metodo = LeCampoJSON(envio, "method");
    const int tamanho = rtl::Length(metodo);
    // A method longer than four characters is cut to four starting at position length-3: for a
    // length of 13 it copies positions 10 to 13, the last four characters when Copy counts from 1.
    // The code is kept only when the ERP has that carrier; otherwise TAB_TRANS stays empty.
    const std::string codigo = tamanho > 4 ? rtl::Copy(metodo, tamanho - 3, 4) : metodo;
    if (!codigo.empty() && ExisteTransportadora(codigo)) c.Texto("TAB_TRANS", codigo);
  }
  const double frete = LeValorJSON(pedido, "shipping_amount");
  // An exact zero shipping amount is written as CIF "1", and any other amount as "2".
  c.Texto("CIF", frete == 0 ? "1" : "2");
  c.Numero("FRETE", frete);
  RegistraLog("Fim da leitura do pedido " + id + " da API", "I");
}

void TMagentoQel::LeItens(const JsonNode& pedido, const std::string& id,
                          std::vector<LinhaCDS>& itens) {
  RegistraLog("Inicio da leitura dos itens do pedido " + id + " da API", "I");
  const JsonNode lista = pedido["items"];
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    // Entries that are not objects or not of type "simple" are passed over and never reach the ERP
    // lookup.
    if (!item.IsObject() || LeCampoJSON(item, "product_type") != "simple") continue;
    const std::string sku = LeCampoJSON(item, "sku", true);
    std::string codigo, cor, tam;
    // The ERP product is matched by the item's product_id against PA_ITEN.ID_ECOM; the SKU is
    // split only to name the product in the log.
    if (!BuscaProdutoERP(LeCampoJSON(item, "product_id", true), codigo, cor, tam)) {
      const plataformas::SkuMagento partes = SeparaSKU(sku);
      RegistraLog("Não foi possível encontrar o produto " + partes.codigo + "-" + partes.cor + "-" +
                      partes.tam + " da API no ERP ",
                  "E");
      // The order waits whole for the product rather than going in without this item.
      throw plataformas::PedidoIgnorado("produto " + rtl::ValueExcerpt(sku) +
                                        " não encontrado no ERP");
    }
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    const double qtde = LeValorJSON(item, "qty_ordered");
    linha.Numero("QTDE", qtde);
    linha.Numero("PRECO_ORIG", LeValorJSON(item, "original_price"));
    linha.Numero("PRECO", LeValorJSON(item, "price"));
    // A zero quantity is logged as an error, but the line stays in the order.
    if (qtde == 0)
      RegistraLog("Item com quantidade zerada. Pedido " + id + " Item " + codigo + " - " + cor +
                      " - " + tam,
                  "E");
    RegistraLog("Lido item " + sku, "I");
  }
  RegistraLog("Fim da leitura dos itens do pedido " + id + " da API", "I");
}

bool TMagentoQel::BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& cor,
                                  std::string& tam) {
  // A blank id returns false without querying, so LeItens treats it as a product not found.
  if (rtl::Trim(id).empty()) return false;
  auto query = NovaQuery();
  query->SQL().Add("SELECT DISTINCT PAITEN.CODIGO, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM ");
  query->SQL().Add("FROM " + DBLocal("PA_ITEN") + " PAITEN ");
  query->SQL().Add("WHERE PAITEN.ID_ECOM = :ID_ECOM");
  query->ParamByName("ID_ECOM").SetAsString(id);
  query->Open();
  // When several rows share the ID_ECOM, only the first returned supplies code, colour and size.
  if (query->Eof()) return false;
  codigo = query->FieldByName("CODIGO").AsString();
  cor = query->FieldByName("COR").AsString();
  tam = query->FieldByName("TAM").AsString();
  return true;
}
