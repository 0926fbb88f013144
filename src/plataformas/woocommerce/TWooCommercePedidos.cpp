// One store order mapped into its customer, postal codes, header and items; an item is
// matched by the store's product or variation id, by its SKU, or as a material.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/woocommerce/TWooCommerce.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::Maiusculo;
using plataformas::PedidoMapeado;

namespace {

// Returns at most the first n characters, counting from the 1-based start that rtl::Copy takes.
std::string Primeiros(const std::string& texto, int n) {
  return rtl::Copy(texto, 1, n);
}

// The upper-cased postcode keeps only its digits, cut to eight: "20040-002" becomes "20040002".
std::string Cep(const JsonNode& endereco) {
  return Primeiros(integracao::SoNumeros(Maiusculo(endereco, "postcode")), 8);
}

// Raised for an order counted without rows (no billing data or no document).
class SemDocumento : public std::runtime_error {
 public:
  // MapeiaPedido throws this only after setting semDocumento_, which FalhaPedido reads to tell it
  // apart from other failures.
  SemDocumento() : std::runtime_error("pedido sem documento do cliente") {}
};

}  // namespace

// The key is "EC_" plus the store number, so order 501 becomes "EC_501". GravaRetorno strips these
// three characters back off.
std::string TWooCommerce::ChavePedido(const JsonNode& pedido) const {
  return "EC_" + Maiusculo(pedido, "number");
}

// std::exchange reads and clears the flag in one step. A missing document is then only counted in
// FSemDocumento, and the next failure is reported normally.
void TWooCommerce::FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                               const std::string& motivo) {
  if (std::exchange(semDocumento_, false)) {
    ++FSemDocumento;
    return;
  }
  const std::string numero = Maiusculo(pedido.no, "number");
  ReportaFalhaPedido(chave, "Não foi possível importar o pedido " + numero + ". Exceção " + motivo,
                     motivo);
}

// The page number in the log defaults to 1 for an order missing from FPaginaDoPedido. LeCabecalho
// must run before LeItens, because the item prices read the VLR_DESC it stores.
PedidoMapeado TWooCommerce::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  const std::string numero = Maiusculo(pedido, "number");
  p.chave = ChavePedido(pedido);
  const auto pagina = FPaginaDoPedido.find(numero);
  RegistraLog("Inicio da leitura do pedido " + numero + " da " +
                  std::to_string(pagina == FPaginaDoPedido.end() ? 1 : pagina->second) + "° página",
              "I");
  const JsonNode cobranca = pedido["billing"];
  // The CPF is used when persontype is "F", else the CNPJ, keeping only digits: "390.533.447-05"
  // gives "39053344705". A non-object billing yields an empty document.
  const std::string documento =
      cobranca.IsObject()
          ? rtl::Trim(integracao::SoNumeros(
                Maiusculo(cobranca, Maiusculo(cobranca, "persontype") == "F" ? "cpf" : "cnpj")))
          : "";
  // With no document the order has no rows; the flag makes FalhaPedido count it, not report it.
  if (documento.empty()) {
    semDocumento_ = true;
    throw SemDocumento();
  }
  LeCliente(pedido, documento, p);
  LeCabecalho(pedido, p.pedido);
  LeItens(pedido, p.pedido.NumeroDe("VLR_DESC"), numero, p.itens);
  return p;
}

void TWooCommerce::LeCliente(const JsonNode& pedido, const std::string& documento,
                             PedidoMapeado& p) {
  const JsonNode b = pedido["billing"];
  LinhaCDS& c = p.cliente;
  c.Texto("CNPJ", documento);
  const std::string empresa = Maiusculo(b, "company");
  // A company name wins; otherwise the name is first and last name joined by a space.
  const std::string nome =
      empresa.empty() ? Maiusculo(b, "first_name") + " " + Maiusculo(b, "last_name") : empresa;
  c.Texto("NOME", Primeiros(nome, 80));
  c.Texto("FANTASIA", Primeiros(nome, 70));
  c.Texto("ENDERECO", Primeiros(Maiusculo(b, "address_1"), 50));
  c.Texto("BAIRRO", Primeiros(Maiusculo(b, "neighborhood"), 35));
  c.Texto("COMPLEMENTO", Primeiros(Maiusculo(b, "address_2"), 50));
  c.Texto("NUM_END", Primeiros(Maiusculo(b, "number"), 15));
  c.Texto("CEP", Cep(b));
  const JsonNode entrega = pedido["shipping"];
  // The delivery fields fall back to the billing address when shipping is not an object.
  const JsonNode e = entrega.IsObject() ? entrega : b;
  c.Texto("END_ENT", Primeiros(Maiusculo(e, "address_1"), 50));
  c.Texto("BAIRRO_ENT", Primeiros(Maiusculo(e, "neighborhood"), 35));
  // The delivery and billing numbers are cut to 7 characters, while NUM_END keeps 15.
  c.Texto("NUM_ENT", Primeiros(Maiusculo(e, "number"), 7));
  c.Texto("CEP_ENT", Cep(e));
  c.Texto("END_COB", Primeiros(Maiusculo(b, "address_1"), 50));
  c.Texto("BAIRRO_COB", Primeiros(Maiusculo(b, "neighborhood"), 35));
  c.Texto("NUM_COB", Primeiros(Maiusculo(b, "number"), 7));
  c.Texto("CEP_COB", Cep(b));
  c.Texto("EMAIL", Primeiros(Maiusculo(b, "email"), 100));
  c.Texto("TELEFONE", Primeiros(Maiusculo(b, "phone"), 30));
  // Any value but "M" is stored as "F".
  c.Texto("SEXO", Maiusculo(b, "sex") == "M" ? "M" : "F");

  // One postal-code row is added for billing. A second is added only when a shipping object
  // exists.
  p.ceps.push_back(
      {rtl::Trim(c.TextoDe("CEP")), Primeiros(Maiusculo(b, "city"), 50), Maiusculo(b, "state")});
  if (entrega.IsObject())
    p.ceps.push_back({rtl::Trim(c.TextoDe("CEP_ENT")), Primeiros(Maiusculo(entrega, "city"), 50),
                      Maiusculo(entrega, "state")});
}

void TWooCommerce::LeCabecalho(const JsonNode& pedido, LinhaCDS& c) {
  // The creation date fills the typing, issue and delivery dates alike.
  const rtl::TDateTime criado = integracao::DataISO(Maiusculo(pedido, "date_created"));
  c.Data("DTDIGITA", criado);
  c.Data("DT_EMISSAO", criado);
  c.Data("ENTREGA", criado);
  c.Texto("PED_CLI", ChavePedido(pedido));
  c.Numero("VLR_DESC", LeValorJSON(pedido, "discount_total"));
  c.Data("DT_FATURA", integracao::DataISO(Maiusculo(pedido, "date_paid")));
  std::string tabelas;
  // Price tables are joined with commas, so {"01","02"} gives "01,02".
  for (const std::string& t : FTabela) tabelas += (tabelas.empty() ? "" : ",") + t;
  c.Texto("TAB_PRE", tabelas);
  c.Numero("COM1", 0);
  c.Texto("PGTO", "0");
  c.Texto("CIF", "1");
  c.Numero("FRETE", LeValorJSON(pedido, "shipping_total"));

  std::string transacao;
  const JsonNode meta = pedido["meta_data"];
  for (std::size_t i = 0; meta.IsArray() && i < meta.Count(); ++i) {
    // The first meta entry whose value text contains a "Payment" key supplies the transaction id.
    // A Payment that is not an object throws, and the whole order fails. In the test,
    // {"Payment":{"Tid":"tid-77"}} yields "tid-77".
    if (meta[i].Value().dump().find("\"Payment\":") == std::string::npos) continue;
    const JsonNode pagamento = meta[i]["value"]["Payment"];
    if (!pagamento.IsObject()) throw rtl::Exception("\"Payment\" em forma inesperada");
    transacao = LeCampoJSON(pagamento, "Tid");
    break;
  }
  c.Texto("ID_TRANSACAO", transacao);

  std::string transportadora;
  const JsonNode envios = pedido["shipping_lines"];
  if (envios.IsArray() && envios.Count() > 0) {
    // The carrier code is the first four upper-cased characters of the first shipping method:
    // "motoboy" gives "MOTO". An unknown code is logged and left blank.
    const std::string codigo = Primeiros(Maiusculo(envios[0], "method_title"), 4);
    if (ExisteTransportadora(codigo))
      transportadora = codigo;
    else
      RegistraLog("Nao foi possivel localizar a transportadora " + codigo + " no ERP.", "E");
  }
  c.Texto("TAB_TRANS", transportadora);
}

void TWooCommerce::LeItens(const JsonNode& pedido, double desconto, const std::string& numero,
                           std::vector<LinhaCDS>& itens) {
  const JsonNode linhas = pedido["line_items"];
  // The check is made before any line is read, so a malformed list fails the order with no partial
  // items.
  if (!linhas.IsArray()) throw rtl::Exception("\"line_items\" não é uma lista");
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const JsonNode l = linhas[i];
    const double qtde = LeValorJSON(l, "quantity");
    // With a discount the unit price comes from the pre-discount subtotal: subtotal 90.00 over
    // quantity 3 gives 30. Without one, or with quantity 0, the line's price is used.
    const double preco =
        desconto <= 0 || qtde == 0 ? LeValorJSON(l, "price") : LeValorJSON(l, "subtotal") / qtde;
    LinhaCDS item;
    std::string naoEncontrado;
    // Simple mode tries product_id against PA_ITEN first. Otherwise the sku splits at '|' into
    // code and colour, and the size comes from the first meta_data value. "2001|001" with meta
    // "40" gives 2001 / 001 / 40.
    if (!ModoVariavel()) {
      const std::string id = Maiusculo(l, "product_id");
      if (!ItemPorId(id, false, item)) {
        const std::string sku = LeCampoJSON(l, "sku", true, "", true, true);
        const auto barra = sku.find('|');
        const std::string codigo = sku.substr(0, barra);
        const std::string resto = barra == std::string::npos ? "" : sku.substr(barra + 1);
        const std::string cor = resto.substr(0, resto.find('|'));
        const std::string tam = LeCampoJSON(l, "meta_data[0].value", true, "", true, true);
        // Only SKU-matched lines are merged. A repeat of code, colour and size adds its quantity
        // to the earlier line, and continue keeps that line's price.
        if (!sku.empty() && ItemPorSku(codigo, cor, tam, item)) {
          auto igual = std::find_if(itens.begin(), itens.end(), [&](const LinhaCDS& x) {
            return x.TextoDe("CODIGO") == item.TextoDe("CODIGO") &&
                   x.TextoDe("COR") == item.TextoDe("COR") &&
                   x.TextoDe("TAM") == item.TextoDe("TAM");
          });
          if (igual != itens.end()) {
            igual->Numero("QTDE", igual->NumeroDe("QTDE") + qtde);
            continue;
          }
        } else {
          naoEncontrado = "Produto na API não encontrado no ERP " + codigo + "-" + cor + "-" + tam +
                          " ID " + id + " REF. Produto API " + Maiusculo(l, "sku");
        }
      }
    } else if (!ItemPorId(Maiusculo(l, "variation_id"), !FbExpProdutos, item)) {
      naoEncontrado =
          FbExpProdutos
              ? "Produto na API não encontrado no ERP -- ID " + Maiusculo(l, "variation_id") +
                    " REF. Produto API " + Maiusculo(l, "sku")
              : "Material na API não encontrado no ERP - ID " + Maiusculo(l, "variation_id") +
                    " REF. Material API " + Maiusculo(l, "sku");
    }
    // The message is logged before throwing, and the thrown PedidoIgnorado keeps the whole order
    // out.
    if (!naoEncontrado.empty()) {
      // An order is imported with all its items or not at all.
      RegistraLog(naoEncontrado, "E");
      throw plataformas::PedidoIgnorado("item não encontrado no ERP (pedido " +
                                        rtl::ValueExcerpt(numero) + "): " + Maiusculo(l, "sku"));
    }
    item.Numero("QTDE", qtde);
    item.Numero("PRECO_ORIG", preco);
    item.Numero("PRECO", preco);
    itens.push_back(std::move(item));
  }
}

bool TWooCommerce::ItemPorId(const std::string& id, bool material, LinhaCDS& item) {
  // A blank or "0" id is rejected without a query, so lines with no variation never match.
  if (rtl::Trim(id).empty() || id == "0") return false;
  auto q = NovaQuery();
  if (material) {
    q->SQL().Add("SELECT MATITEN.CODIGO, MATITEN.COR, MATITEN.ID_ECOM");
    q->SQL().Add("FROM " + DBLocal("MAT_ITEN") + " MATITEN ");
    q->SQL().Add("WHERE MATITEN.ID_ECOM = :ID");
  } else {
    // The lot goes into the item's OBSERVACAO. Material rows carry only code and colour.
    q->SQL().Add("SELECT PAITEN.CODIGO, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM, PAITEN.LOTE");
    q->SQL().Add("FROM " + DBLocal("PA_ITEN") + " PAITEN ");
    q->SQL().Add("WHERE PAITEN.ID_ECOM = :ID");
  }
  q->ParamByName("ID").SetAsString(id);
  q->Open();
  // Only the first matching row is read; a duplicated ID_ECOM is not detected here.
  if (q->Eof()) return false;
  item.Texto("CODIGO", q->FieldByName("CODIGO").AsString());
  item.Texto("COR", q->FieldByName("COR").AsString());
  if (!material) {
    item.Texto("TAM", q->FieldByName("TAM").AsString());
    item.Texto("OBSERVACAO", q->FieldByName("LOTE").AsString());
  }
  return true;
}

bool TWooCommerce::ItemPorSku(const std::string& codigo, const std::string& cor,
                              const std::string& tam, LinhaCDS& item) {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  auto q = NovaQuery();
  q->SQL().Add("SELECT PAITEN.CODIGO, PAITEN.COR, PAITEN.TAM");
  q->SQL().Add("FROM " + DBLocal("PA_ITEN") + " PAITEN ");
  q->SQL().Add("WHERE PAITEN.CODIGO = :CODIGO");
  q->SQL().Add("AND PAITEN.COR = :COR");
  q->SQL().Add("AND PAITEN.TAM = :TAM");
  // The match is limited to the exportable deposits. Liga binds the parameters that this filter's
  // text needs.
  q->SQL().Add("AND DEPOSITO IN (" + exportaveis.Depositos() + ")");
  exportaveis.Liga(*q);
  q->ParamByName("CODIGO").SetAsString(codigo);
  q->ParamByName("COR").SetAsString(cor);
  q->ParamByName("TAM").SetAsString(tam);
  q->Open();
  if (q->Eof()) return false;
  item.Texto("CODIGO", q->FieldByName("CODIGO").AsString());
  item.Texto("COR", q->FieldByName("COR").AsString());
  item.Texto("TAM", q->FieldByName("TAM").AsString());
  return true;
}
