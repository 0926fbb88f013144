// New store orders, with their customers and items, mapped for the client datasets.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/shopify/TShopify.h"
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

// Street, number, complement and district that the checkout keeps as note attributes.
void LeEnderecoNotas(const JsonNode& pedido, LinhaCDS& cliente) {
  // Each note attribute whose name matches one of these keys, ignoring case, overwrites its
  // column; this runs after the default address fields are set, so notes replace them, and a name
  // repeated later in the list wins.
  static const std::pair<const char*, const char*> kNotas[] = {
      {"shipping_street_name", "ENDERECO"},
      {"shipping_street_number", "NUM_END"},
      {"shipping_street_complement", "COMPLEMENTO"},
      {"shipping_neighborhood", "BAIRRO"},
  };
  const JsonNode notas = pedido["note_attributes"];
  for (std::size_t i = 0; i < notas.Count(); ++i) {
    const std::string nome = LeCampoJSON(notas[i], "name");
    for (const auto& [chave, coluna] : kNotas)
      if (rtl::SameText(nome, chave)) cliente.Texto(coluna, Texto(notas[i], "value"));
  }
}

// Fills the delivery and billing columns from the customer's own columns, so it must run after
// LeEnderecoNotas; called before it, END_ENT would hold address1 instead of the street from the
// notes. The receiver name stays empty when the order has no shipping address.
void CopiaEnderecos(const JsonNode& pedido, const JsonNode& endereco, LinhaCDS& cliente) {
  const std::string recebedor =
      pedido["shipping_address"].IsNil() ? "" : Texto(pedido["shipping_address"], "name");
  static const std::pair<const char*, const char*> kCopias[] = {
      {"END_ENT", "ENDERECO"}, {"BAIRRO_ENT", "BAIRRO"}, {"CEP_ENT", "CEP"}, {"NUM_ENT", "NUM_END"},
      {"END_COB", "ENDERECO"}, {"BAIRRO_COB", "BAIRRO"}, {"CEP_COB", "CEP"}, {"NUM_COB", "NUM_END"},
  };
  for (const auto& [destino, origem] : kCopias) cliente.Texto(destino, cliente.TextoDe(origem));
  // For example, complement "APTO 31" and receiver "MARIA D'ÁVILA" give "APTO 31 - AC/MARIA
  // D'ÁVILA"; with both empty the column is " - AC/".
  cliente.Texto("COMP_ENT", cliente.TextoDe("COMPLEMENTO") + " - AC/" + recebedor);
  cliente.Texto("TELEFONE", Texto(endereco, "phone"));
}

}  // namespace

// The orders were mapped page by page as the list step read them.
bool TShopify::CarregaCDS() {
  // The orders were already mapped while the pages were read, so this step only reports whether
  // those import steps all succeeded.
  RegistraLog("Inicio da importação dos dados da API", "I");
  RegistraLog("Fim da importação dos dados da API", "I");
  return FImportacaoOk;
}

void TShopify::FalhaPedido(const plataformas::ItemLido&, const std::string& chave,
                           const std::string& motivo) {
  ReportaFalhaPedido(chave,
                     "Não foi possível importar o pedido " + chave + " para API. Exceção " + motivo,
                     motivo);
}

PedidoMapeado TShopify::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  // The store's order id is the order's key: it becomes PED_CLI and names the order in every log
  // line and failure.
  p.chave = LeCampoJSON(pedido, "id");
  RegistraLog("Inicio da leitura do pedido " + p.chave + " da API ", "I");
  // An order is tied to its own customer only, never to the row read for another order.
  LeCliente(pedido, p);
  RegistraLog("Inicio da leitura do pedido " + p.chave + " na API ", "I");
  LeCabecalho(pedido, p.chave, p.pedido);
  RegistraLog("Fim da leitura do pedido " + p.chave + " na API", "I");
  RegistraLog("Inicio da leitura dos itens do pedido " + p.chave + " na API", "I");
  LeItens(pedido, p.itens);
  RegistraLog("Fim da leitura dos itens do pedido " + p.chave + " na API", "I");
  return p;
}

void TShopify::LeCliente(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode cliente = pedido["customer"];
  // Both checks throw before any column is filled, so an order without a customer object or
  // without a default address is held with no customer row.
  if (!cliente.IsObject()) throw PedidoIgnorado("Pedido sem cliente");
  const JsonNode endereco = cliente["default_address"];
  if (!endereco.IsObject()) throw PedidoIgnorado("Cliente sem endereço padrão");

  LinhaCDS& c = p.cliente;
  // The document comes from the address's company field, digits only: "390.533.447-05" gives
  // "39053344705", and a null company gives an empty document.
  const std::string cnpj = integracao::SoNumeros(LeCampoJSON(endereco, "company"));
  const std::string nome = Texto(cliente, "first_name") + " " + Texto(cliente, "last_name");
  RegistraLog("Inicio da leitura do cliente " + nome + " CPF/CNPJ " + cnpj + " da API ", "I");
  c.Texto("CNPJ", cnpj);
  c.Texto("NOME", nome);
  c.Texto("EMAIL", Texto(cliente, "email"));
  c.Texto("ENDERECO", Texto(endereco, "address1"));
  // The store's second address line is taken as the district.
  c.Texto("BAIRRO", Texto(endereco, "address2"));
  c.Texto("CEP", integracao::SoNumeros(Texto(endereco, "zip")));
  LeEnderecoNotas(pedido, c);
  CopiaEnderecos(pedido, endereco, c);
  // The ZIP code is the digits-only value already stored in CEP, paired with the city.
  p.ceps.push_back({c.TextoDe("CEP"), Texto(endereco, "city"), ""});
  RegistraLog("Fim da leitura do cliente " + nome + " CPF/CNPJ " + cnpj + " da API ", "I");
}

void TShopify::LeCabecalho(const JsonNode& pedido, const std::string& id, LinhaCDS& cabecalho) {
  // Transactions that could not be read hold the order (reported where asked for).
  const auto transacoes = BuscaPagamentos(id);
  if (!transacoes) throw plataformas::PedidoReportado("transações não lidas da API");
  std::string transacao;
  // Only transactions whose message is "Completed" (ignoring case) count, and the last one read
  // wins; with none, ID_TRANSACAO is empty.
  for (const JsonNode& t : *transacoes)
    if (rtl::SameText(LeCampoJSON(t, "message"), "Completed"))
      transacao = LeCampoJSON(t, "authorization");

  // The creation time serves as both the typing date and the issue date.
  const rtl::TDateTime data = integracao::DataISO(LeCampoJSON(pedido, "created_at"));
  cabecalho.Data("DTDIGITA", data);
  cabecalho.Data("DT_EMISSAO", data);
  cabecalho.Texto("PED_CLI", id);
  cabecalho.Texto("PGTO", "0");
  cabecalho.Texto("RIS", Texto(pedido, "order_number"));
  cabecalho.Texto("ID_TRANSACAO", transacao);
  // Cleared first so the carrier stays empty unless the code below names one ExisteTransportadora
  // finds.
  cabecalho.Texto("TAB_TRANS", "");
  const JsonNode fretes = pedido["shipping_lines"];
  // Only the first shipping line gives freight and carrier, but CIF is "1" whenever shipping_lines
  // is an array, even an empty one.
  if (fretes.IsArray()) {
    if (fretes.Count() > 0) {
      const JsonNode frete = fretes[0];
      cabecalho.Numero("FRETE", LeValorJSON(frete, "price"));
      // The carrier is looked up by the last four characters of the shipping code.
      const std::string codigo = rtl::RightStr(LeCampoJSON(frete, "code"), 4);
      if (ExisteTransportadora(codigo)) cabecalho.Texto("TAB_TRANS", codigo);
    }
    cabecalho.Texto("CIF", "1");
  }
}

void TShopify::LeItens(const JsonNode& pedido, std::vector<LinhaCDS>& itens) {
  const JsonNode lista = pedido["line_items"];
  // In colour and size mode each line is matched by its variant id, otherwise by its product id.
  const char* const campo = FbExpCoresTamanhos ? "variant_id" : "product_id";
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    std::string codigo, cor = "0", tam = "0";
    const std::string chave = LeCampoJSON(item, campo);
    // A line the ERP does not know holds the whole order until it does.
    const auto busca = [&](std::string& c, std::string& co, std::string& t) {
      return BuscaProdutoERP(chave, c, co, t);
    };
    // The key carries the field name before the id, so a product id and a variant id with the same
    // number never share a key.
    if (!ItemDaImportacao(std::string(campo) + "\n" + chave, codigo, cor, tam, busca))
      throw PedidoIgnorado("produto " + rtl::ValueExcerpt(chave) +
                           " da API não encontrado no ERP (PA_ITEN.ID_ECOM; [Exporta] "
                           "Cores/Tamanhos=" +
                           (FbExpCoresTamanhos ? "S" : "N") + " procura o " + campo + ")");
    const double qtde = LeValorJSON(item, "quantity");
    const double preco = LeValorJSON(item, "price");
    double precoFinal = preco;
    // Without a quantity there is nothing to share the discount over.
    if (FbDescontoSite && qtde != 0) {
      const JsonNode descontos = item["discount_allocations"];
      // Only the first discount allocation is taken. Example: quantity 5, price 45, discount 25
      // gives (5 × 45 − 25) / 5 = 40.
      const double desconto = descontos.Count() > 0 ? LeValorJSON(descontos[0], "amount") : 0;
      precoFinal = (qtde * preco - desconto) / qtde;
    }
    // A line is added only after its product was found; a throw above discards the whole mapped
    // order, including lines already added.
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", qtde);
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", precoFinal);
  }
}
