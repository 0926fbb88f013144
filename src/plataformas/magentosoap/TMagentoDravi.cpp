/*
 * Runs a pass against a Magento store through the untMagentoSOAPDravi port and keeps store lists
 * in memory between steps. ConectaEndereco logs in, then loads the colour and size options, the
 * configurable products and the customers of groups 0 to 3. BuscaDados lists the "processing"
 * orders, and CarregaCDS maps each order's customer, payment, carrier, freight and
 * non-configurable items, splitting every SKU into code, colour and size. An order's customer is
 * looked up only in the list loaded at connection, so that step must succeed before orders are
 * read.
 */
#include "plataformas/magentosoap/TMagentoDravi.h"

#include <stdexcept>

#include "integracao/ConsultaSQL.h"
#include "integracao/ProdutosExportaveis.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "net/soap/RemoteInterface.h"
#include "plataformas/magentosoap/TextoMagento.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace D = untMagentoSOAPDravi;
using plataformas::LinhaCDS;
using plataformas::PedidoIgnorado;
using plataformas::PedidoMapeado;
using plataformas::magentosoap::IdInteiro;
using plataformas::magentosoap::JuntaNome;
using plataformas::magentosoap::Normaliza;

namespace {

// The instalments of a card payment: 30 days apart, each padded to three characters.
std::string Parcelas(const std::string& quantidade) {
  // A blank count gives "0". A count that IdInteiro reads as zero or below gives an empty string,
  // because the loop never runs.
  if (rtl::Trim(quantidade).empty()) return "0";
  std::string pgto;
  const int n = std::max(IdInteiro(quantidade), 0);
  for (int k = 1; k <= n; ++k) {
    std::string dias = std::to_string(30 * k);
    // Each term is padded with spaces to three characters, and longer terms stay whole: "3" gives
    // "30 60 90 ", and "4" gives "30 60 90 120".
    dias.resize(std::max<std::size_t>(dias.size(), 3), ' ');
    pgto += dias;
  }
  return pgto;
}

}  // namespace

TMagentoDravi::TMagentoDravi() = default;

TMagentoDravi::~TMagentoDravi() {
  // Without a bound port there is nothing to end a session on.
  if (!FServer) return;
  EncerraSessao([this] { FServer->endSession(FSessionID); });
}

// Copies of the login and product requests and responses in the program's folder, with
// the key and session id masked.
void TMagentoDravi::CopiasEmArquivo(bool ligadas) {
  // Passing null stops the copies; ConectaEndereco switches them on only for its own run.
  if (!ligadas) {
    CopiaMensagens(nullptr);
    return;
  }
  CopiaMensagens([](std::string_view operacao, const std::string& mensagem, bool requisicao) {
    std::string nome;
    // Only login and product create or update messages are kept, with requests and responses
    // written to separate files. Each write replaces the file's previous content, using mode 0600.
    if (operacao == "login")
      nome = requisicao ? "LOGINREQ_MAGENTO_DRAVI.XML" : "LOGINRESP_MAGENTO_DRAVI.XML";
    else if (operacao == "catalogProductUpdate" || operacao == "catalogProductCreate")
      nome = requisicao ? "PROD_MAGENTO_DRAVI.XML" : "PRODCONFIG_MAGENTO_DRAVI.XML";
    if (!nome.empty()) rtl::WriteFileAtomic(rtl::ProgramFolder() + nome, mensagem, 0600);
  });
}

bool TMagentoDravi::ConectaEndereco() {
  RegistraLog("Inicio da Conexao do Site", "I");
  CopiasEmArquivo(true);
  bool resposta = true;
  try {
    // FServer is bound before login, so the destructor can end the session even when a later step
    // fails.
    FServer = Vincula(FPorta).As<D::PortType>();
    Loga([this] { return FServer->login(FUsuario, FSenha); });
    if (FbExpCoresTamanhos) {
      CarregaOpcoesAtributo("cor", "cores", FLstCores);
      CarregaOpcoesAtributo("tamanho", "tamanhos", FLstTamanhos);
    }
    // Configurable products load only when products are exported. Customers always load, because
    // LeCliente finds each order's customer in that list.
    if (FbExpProdutos) CarregaConfiguraveisSite();
    CarregaClientesSite();
  } catch (const std::exception& e) {
    // Any failure, including the customer list rethrowing, makes this step answer false and skips
    // the loads after it.
    FalhaSoap("Erro na conexao do site: ", e);
    resposta = false;
  }
  // This line runs after the catch, so copies are switched off on both outcomes.
  CopiasEmArquivo(false);
  return resposta;
}

void TMagentoDravi::CarregaOpcoesAtributo(const std::string& codigo, const std::string& descricao,
                                          Opcoes& lista) {
  RegistraLog("Inicio da busca dos atributos: " + descricao + " no site", "I");
  lista.clear();
  // Attributes of set 4 are listed, and the options of each one whose code matches are added under
  // their upper-cased label, so a repeated label keeps the last value. descricao is used only in
  // the log.
  for (const D::catalogAttributeEntity* a : FServer->catalogProductAttributeList(FSessionID, 4)) {
    if (a->code() != codigo) continue;
    for (const D::catalogAttributeOptionEntity* o :
         FServer->catalogProductAttributeOptions(FSessionID, std::to_string(a->attribute_id()), ""))
      lista[rtl::AnsiUpperCase(o->label_())] = o->value();
  }
  RegistraLog("Fim da busca dos atributos: " + descricao + " no site", "I");
}

std::string TMagentoDravi::BuscaIDLista(const std::string& rotulo, const Opcoes& lista) {
  const auto it = lista.find(rtl::AnsiUpperCase(rotulo));
  // Upper-casing the label makes the look-up case-insensitive; an unknown label answers an empty
  // id.
  return it == lista.end() ? "" : it->second;
}

void TMagentoDravi::CarregaConfiguraveisSite() {
  FLstProdutos.clear();
  const auto filtros = plataformas::FiltroSoap<D::filters>({{"type", "in", "configurable"}});
  FLstProdutos = FServer->catalogProductList(FSessionID, filtros.get(), "");
}

void TMagentoDravi::CarregaClientesSite() {
  FListClientes.clear();
  try {
    // Only customers of groups 0 to 3 are loaded. An order whose customer belongs to another group
    // is ignored unless it is a guest's.
    const auto filtros = plataformas::FiltroSoap<D::filters>({{"group_id", "in", "0,1,2,3"}});
    FListClientes = FServer->customerCustomerList(FSessionID, filtros.get());
  } catch (...) {
    // The failure is logged as zero customers found and then rethrown, which fails
    // ConectaEndereco.
    RegistraLog("Busca de Clientes do site. Total encontrado: 0", "I");
    throw;
  }
  RegistraLog(
      "Busca de Clientes do site. Total encontrado: " + std::to_string(FListClientes.size()), "I");
}

bool TMagentoDravi::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos", "I");
  bool resposta = false;
  try {
    FLstPedidos.clear();
    // The status is fixed to "processing" here rather than taken from the settings.
    const auto filtros = plataformas::FiltroSoap<D::filters>({{"status", "in", "processing"}});
    FLstPedidos = FServer->salesOrderList(FSessionID, filtros.get());
    // No order in "processing" is an ordinary pass: the return phases still run.
    resposta = true;
  } catch (const std::exception& e) {
    FalhaSoap("Erro na busca de dados: ", e);
  }
  RegistraLog("Fim da busca dos pedidos", "I");
  return resposta;
}

bool TMagentoDravi::CarregaCDS() {
  std::vector<std::string> ids;
  // FLstPedidos is emptied at the start of BuscaDados, so after a failed search no ids are
  // imported.
  for (const D::salesOrderListEntity* entrada : FLstPedidos) ids.push_back(entrada->increment_id());
  return ImportaPedidosSoap(
      ids,
      {"Inicio da importacao dos dados do site",
       "Erro na importacao dos dados do site: ", "Fim da importacao dos dados do site"},
      [this](const std::string& id, const std::string& chave) {
        const std::unique_ptr<D::salesOrderEntity> resultado =
            FServer->salesOrderInfo(FSessionID, id);
        const D::salesOrderEntity& pedido = PedidoLido(resultado.get(), id);
        RegistraLog("Inicio da leitura do pedido: " + id + " no site  ", "I");
        AnexaPedido(MapeiaPedido(pedido, chave));
      });
}

void TMagentoDravi::LeCliente(const D::salesOrderEntity& pedido, const std::string& chave,
                              PedidoMapeado& p) {
  const std::string& idCliente = pedido.customer_id();
  RegistraLog("Procurando cliente ID(Site) : " + idCliente, "I");
  // An id below zero matches no entry, so the search falls through to the guest check.
  const int id = IdInteiro(idCliente);
  const D::customerCustomerEntity* cliente = nullptr;
  for (const D::customerCustomerEntity* c : FListClientes)
    if (id >= 0 && c->customer_id() == id) {
      cliente = c;
      break;
    }
  if (!cliente) {
    // A non-guest order whose customer is not in the loaded list is ignored. A guest's customer
    // comes from the order through ClienteDoPedido.
    if (!Convidado(pedido))
      throw PedidoIgnorado("Cliente ID(Site) " + rtl::ValueExcerpt(idCliente) +
                           " não encontrado. Pedido: " + rtl::ValueExcerpt(chave));
    ClienteDoPedido(pedido, p, true);
    return;
  }
  try {
    const std::string cnpj = integracao::SoNumeros(cliente->taxvat());
    RegistraLog("Inicio da leitura do cliente: " + Normaliza(cliente->firstname()) + " CNPJ " +
                    cnpj + " do site",
                "I");
    p.cliente.Texto("CNPJ", cnpj);
    p.cliente.Texto("NOME",
                    JuntaNome(cliente->firstname(), cliente->middlename(), cliente->lastname()));
    p.cliente.Texto("EMAIL", cliente->email());
    std::vector<EnderecoLoja> enderecos;
    // Every address goes to PreencheEnderecos together with its default billing and default
    // shipping flags.
    for (const D::customerAddressEntityItem* e :
         FServer->customerAddressList(FSessionID, cliente->customer_id()))
      enderecos.push_back({e->street(), e->postcode(), e->telephone(), e->city(),
                           e->is_default_billing(), e->is_default_shipping()});
    PreencheEnderecos(enderecos, p, true);
    RegistraLog("Fim da leitura do cliente: " + Normaliza(cliente->firstname()) + " CNPJ " + cnpj +
                    " do site",
                "I");
  } catch (const std::exception& e) {
    // Any failure while reading the customer or its addresses is turned into PedidoIgnorado.
    throw PedidoIgnorado("Não foi possível encontrar o cliente ID " + rtl::ValueExcerpt(idCliente) +
                         " no pedido " + chave + " Erro " + Mensagem(e));
  }
}

PedidoMapeado TMagentoDravi::MapeiaPedido(const D::salesOrderEntity& pedido,
                                          const std::string& chave) {
  PedidoMapeado p;
  p.chave = chave;
  LeCliente(pedido, chave, p);
  RegistraLog("Inicio da leitura capa pedido: " + chave, "I");
  LinhaCDS& c = p.pedido;
  c.Data("DTDIGITA", integracao::DataISO(pedido.created_at()));
  // Both dates come from the creation time.
  c.Data("DT_EMISSAO", integracao::DataISO(pedido.created_at()));
  c.Texto("PED_CLI", chave);
  const D::salesOrderPaymentEntity* pagamento = pedido.payment();
  const std::string metodo = pagamento ? pagamento->method() : "";
  // The payment method sets SIT_DUP and PGTO. A card gives situation "3" with 30-day instalments,
  // boleto gives situation "2" with "7 ", and any other method, or no payment at all, gives a
  // blank situation with "0".
  if (metodo == "moip_cc") {
    c.Texto("SIT_DUP", BuscaSituacaoMoeda("3", ""));
    c.Texto("PGTO", Parcelas(pagamento->payment_installment_count()));
  } else if (metodo == "moip_boleto") {
    c.Texto("SIT_DUP", BuscaSituacaoMoeda("2", ""));
    c.Texto("PGTO", "7 ");
  } else {
    c.Texto("SIT_DUP", "");
    c.Texto("PGTO", "0");
  }
  const std::string& metodoEntrega = pedido.shipping_method();
  // The carrier code is the last four characters of the shipping method before Normaliza, so
  // "matrixrate_0012" gives "0012". TAB_TRANS is set only when ExisteTransportadora accepts that
  // code.
  const std::string transportadora = Normaliza(
      metodoEntrega.size() > 4 ? metodoEntrega.substr(metodoEntrega.size() - 4) : metodoEntrega);
  if (!transportadora.empty() && ExisteTransportadora(transportadora))
    c.Texto("TAB_TRANS", transportadora);
  const double frete = Valor(pedido.shipping_amount());
  c.Texto("CIF", frete != 0 ? "2" : "1");
  c.Numero("FRETE", frete);
  RegistraLog("Fim da leitura da capa pedido: " + chave, "I");
  LeItens(pedido, p);
  return p;
}

void TMagentoDravi::LeItens(const D::salesOrderEntity& pedido, PedidoMapeado& p) {
  const std::string pedCli = p.pedido.TextoDe("PED_CLI");
  RegistraLog("Inicio da leitura dos itens do pedido: " + pedCli, "I");
  for (const D::salesOrderItemEntity* linha : pedido.items()) {
    // Configurable lines are skipped, and every other line becomes an item.
    if (linha->product_type() == "configurable") continue;
    const double desconto = Valor(linha->discount_amount());
    const Sku sku = SeparaSKU(linha->sku());
    ConfereItem(linha->sku(), sku.codigo, sku.cor, sku.tam);
    const double qtde = Valor(linha->qty_ordered());
    double preco = Valor(linha->price());
    if (desconto > 0) {
      // A discount on a zero quantity cannot be spread over units, so the order raises instead of
      // dividing by zero.
      if (qtde == 0)
        throw std::runtime_error("Item com quantidade zerada e desconto: pedido: " + pedCli +
                                 "| Item : " + linha->sku());
      // The line discount is spread over the unit price: price 50, quantity 2 and discount 10 give
      // (100 - 10) / 2 = 45.
      preco = (preco * qtde - desconto) / qtde;
    }
    LinhaCDS& item = p.itens.emplace_back();
    item.Texto("CODIGO", sku.codigo);
    item.Texto("COR", sku.cor);
    item.Texto("TAM", sku.tam);
    item.Numero("QTDE", qtde);
    item.Numero("PRECO_ORIG", Valor(linha->original_price()));
    item.Numero("PRECO", preco);
    // Without a discount, a zero quantity is only logged and the item is kept.
    if (qtde == 0)
      RegistraLog("Item com quantidade zerada: pedido: " + pedCli + "| Item : " + sku.codigo +
                      " - " + sku.cor + " - " + sku.tam,
                  "E");
    RegistraLog("Lido item: " + linha->sku(), "I");
  }
  RegistraLog("Fim da leitura dos itens do pedido: " + pedCli, "I");
}

TMagentoDravi::Sku TMagentoDravi::SeparaSKU(const std::string& sku) {
  const std::size_t a = sku.find('-');
  // With no hyphen, the whole SKU is the code and colour and size are "0". With one hyphen,
  // "AB-AZUL" gives code "AB", colour "AZUL" and size "0".
  if (a == std::string::npos) return {sku, "0", "0"};
  const std::size_t b = sku.find('-', a + 1);
  if (b == std::string::npos) return {sku.substr(0, a), sku.substr(a + 1), "0"};
  Sku r{sku.substr(0, a), sku.substr(a + 1, b - a - 1), sku.substr(b + 1)};
  // The first split stands when there are exactly two hyphens, or when its middle part is a colour
  // the ERP knows. For example, "AB-AZUL-P-X" with AZUL known keeps the size "P-X".
  if (sku.find('-', b + 1) == std::string::npos || CorExisteERP(r.cor)) return r;
  // A code with a hyphen of its own: code-part, colour, and the last part as size.
  std::vector<std::string> partes;
  std::string parte;
  // The SKU is split on hyphens and spaces and empty parts are dropped. "AB-12-AZUL-P", with 12
  // not a colour, gives code "AB-12", colour "AZUL" and size "P"; any parts between the third and
  // the last are dropped.
  for (char ch : sku + "-") {
    if (ch == '-' || ch == ' ') {
      if (!parte.empty()) partes.push_back(parte);
      parte.clear();
    } else {
      parte += ch;
    }
  }
  // With fewer than three parts, the first split is kept.
  if (partes.size() < 3) return r;
  return {partes[0] + "-" + partes[1], partes[2], partes.back()};
}

bool TMagentoDravi::CorExisteERP(const std::string& cor) {
  auto query = NovaQuery();
  integracao::DefineSQL(*query,
                        {"SELECT DISTINCT", "PA.COR ", "FROM " + DBLocal("TABPRECO") + " TP ",
                         "INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)"});
  // A colour counts only among products that pass the Exportaveis conditions on the price table
  // and item aliases.
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  exportaveis.Condicao(query->SQL(), {"TP", "PA", ""}, false);
  query->SQL().Add("AND PA.COR = :COR");
  exportaveis.Liga(*query);
  query->ParamByName("COR").SetAsString(cor);
  // The answer is true when the query returns any row.
  return integracao::RetornouLinhas(*query);
}
