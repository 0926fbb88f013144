/*
 * Logs in to the store, lists its pending and processing orders, then reads each order and maps
 * its customer, header and items into a PedidoMapeado that is appended for import. ConectaEndereco
 * runs first and, when product export is on, also caches the store's configurable products in
 * FLstProdutos for the product export to look up. BuscaDados fills FLstPedidos, which CarregaCDS
 * then walks. A customer or item that cannot be resolved throws PedidoIgnorado, so that order is
 * dropped as a whole rather than written in part.
 */
#include "plataformas/magentosoap/TMagentoFenwa.h"

#include "integracao/UntFuncoes.h"
#include "net/soap/RemoteInterface.h"
#include "plataformas/magentosoap/TextoMagento.h"
#include "rtl/Strings.h"
#include "untMagentoSOAPFenwa.h"

namespace F = untMagentoSOAPFenwa;
using plataformas::LinhaCDS;
using plataformas::PedidoIgnorado;
using plataformas::PedidoMapeado;
using plataformas::magentosoap::IdInteiro;
using plataformas::magentosoap::JuntaNome;
using plataformas::magentosoap::Normaliza;

TMagentoFenwa::TMagentoFenwa() = default;

// The session is ended when the connector is destroyed, whichever step stopped the pass.
TMagentoFenwa::~TMagentoFenwa() { Sai<F::endSessionParam>(FServer); }

bool TMagentoFenwa::ConectaEndereco() {
  // The configurables are loaded only when products are exported, since BuscaIDConfiguravel is
  // their only reader.
  return Entra<F::loginParam>(FServer, FPorta, "Inicio da Conexão do Site",
                              "Erro na Conexão do Site: ", [this] {
                                if (FbExpProdutos) CarregaConfiguraveisSite();
                              });
}

void TMagentoFenwa::CarregaConfiguraveisSite() {
  F::catalogProductListRequestParam lista;
  lista.sessionId() = FSessionID;
  // Only configurable products are listed, and BuscaIDConfiguravel later matches their SKU against
  // a group's code plus colour.
  lista.filters() = plataformas::FiltroSoap<F::filters>({{"type", "in", "configurable"}});
  FLstProdutos = FServer->catalogProductList(lista);
}

bool TMagentoFenwa::BuscaDados() {
  RegistraLog("Inicio da Busca de Dados Pedidos", "I");
  bool resposta = false;
  try {
    // The reset comes before the request, so if the request throws, CarregaCDS finds no list and
    // imports nothing instead of re-reading the previous list.
    FLstPedidos.reset();
    F::salesOrderListRequestParam lista;
    lista.sessionId() = FSessionID;
    lista.filters() = plataformas::FiltroSoap<F::filters>({{"status", "in", "pending,processing"}});
    FLstPedidos = FServer->salesOrderList(lista);
    // A pass without new orders still writes nothing and goes on.
    resposta = true;
  } catch (const std::exception& e) {
    FalhaSoap("Erro na Busca de Dados: ", e);
  }
  RegistraLog("Termino da Busca de Dados Pedidos", "I");
  return resposta;
}

bool TMagentoFenwa::CarregaCDS() {
  std::vector<std::string> ids;
  // With no list, ids stays empty and no order is read.
  if (FLstPedidos)
    for (const F::salesOrderListEntity* entrada : FLstPedidos->result())
      ids.push_back(entrada->increment_id());
  // The callback reads one order by increment id and throws on any failure instead of returning a
  // status.
  return ImportaPedidosSoap(
      ids,
      {"Inicio da Importação dos Dados do Site",
       "Erro na Importação dos Dados do Site: ", "Termino da Importação dos Dados do Site"},
      [this](const std::string& id, const std::string& chave) {
        F::salesOrderInfoRequestParam info;
        info.sessionId() = FSessionID;
        info.orderIncrementId() = id;
        auto resultado = FServer->salesOrderInfo(info);
        const F::salesOrderEntity& pedido = PedidoLido(resultado->result().get(), id);
        RegistraLog("Lendo pedido do site:  " + id, "I");
        AnexaPedido(MapeiaPedido(pedido, chave));
      });
}

PedidoMapeado TMagentoFenwa::MapeiaPedido(const F::salesOrderEntity& pedido,
                                          const std::string& chave) {
  PedidoMapeado p;
  p.chave = chave;
  LeCliente(pedido, p);
  // An order without payment data gets an empty method and so an empty history.
  const std::string metodo = pedido.payment() ? pedido.payment()->method() : "";
  std::string historico;
  // Only these two methods get a history, and any other method leaves HISTORICO empty.
  if (metodo == "pagarme_cc")
    historico = HistoricoMoeda("3", "");
  else if (metodo == "pagarme_boleto")
    historico = HistoricoMoeda("2", "");
  p.cliente.Texto("HISTORICO", historico);

  LinhaCDS& c = p.pedido;
  // The entry date comes from created_at and the issue date from updated_at.
  c.Data("DTDIGITA", integracao::DataISO(pedido.created_at()));
  c.Data("DT_EMISSAO", integracao::DataISO(pedido.updated_at()));
  c.Texto("PED_CLI", chave);
  const double frete = Valor(pedido.shipping_amount());
  // Any nonzero freight marks CIF as "2". For example, a shipping_amount of 15.0000 gives "2" and
  // 0 gives "1".
  c.Texto("CIF", frete != 0 ? "2" : "1");
  c.Numero("FRETE", frete);
  const std::string metodoEntrega = pedido.shipping_method();
  // The carrier is the last four characters of the shipping method, normalised. For example,
  // "flatrate_flatrate" gives "rate". A method of four characters or fewer is used whole.
  const std::string transportadora = Normaliza(
      metodoEntrega.size() > 4 ? metodoEntrega.substr(metodoEntrega.size() - 4) : metodoEntrega);
  // TAB_TRANS is set only when the ERP has that carrier, and is otherwise left unset.
  if (!transportadora.empty() && ExisteTransportadora(transportadora))
    c.Texto("TAB_TRANS", transportadora);
  LeItens(pedido, p);
  return p;
}

void TMagentoFenwa::LeCliente(const F::salesOrderEntity& pedido, PedidoMapeado& p) {
  // A guest is no store customer: the order names it.
  if (Convidado(pedido)) {
    ClienteDoPedido(pedido, p, false);
    return;
  }
  const std::string& idCliente = pedido.customer_id();
  const std::string falha =
      "Erro na Leitura do Cliente do Pedido " + pedido.increment_id() + " ID (" + idCliente + ") : ";
  std::unique_ptr<F::customerCustomerInfoResponseParam> resposta;
  try {
    F::customerCustomerInfoRequestParam info;
    info.sessionId() = FSessionID;
    info.customerId() = IdInteiro(idCliente);
    resposta = FServer->customerCustomerInfo(info);
  } catch (const std::exception& e) {
    // A failed lookup becomes PedidoIgnorado, naming the order and customer id, so the order is
    // skipped whole.
    throw PedidoIgnorado(falha + Mensagem(e));
  }
  const F::customerCustomerEntity* cliente = resposta->result().get();
  if (!cliente) throw PedidoIgnorado(falha + "cliente não encontrado");
  // Only the digits of taxvat are kept.
  p.cliente.Texto("CNPJ", integracao::SoNumeros(cliente->taxvat()));
  p.cliente.Texto("NOME",
                  JuntaNome(cliente->firstname(), cliente->middlename(), cliente->lastname()));
  p.cliente.Texto("EMAIL", cliente->email());
  F::customerAddressListRequestParam lista;
  lista.sessionId() = FSessionID;
  // The address list is asked for by the id the store returned, not the one read from the order.
  lista.customerId() = cliente->customer_id();
  std::vector<EnderecoLoja> enderecos;
  // A fault here is not caught in this method and leaves it as a SOAP exception.
  const auto daLoja = FServer->customerAddressList(lista);
  for (const F::customerAddressEntityItem* e : daLoja->result())
    enderecos.push_back({e->street(), e->postcode(), e->telephone(), e->city(),
                         e->is_default_billing(), e->is_default_shipping()});
  PreencheEnderecos(enderecos, p, false);
}

void TMagentoFenwa::LeItens(const F::salesOrderEntity& pedido, PedidoMapeado& p) {
  // pai persists across iterations. A configurable line sets it for the simple lines that follow
  // it, and it is not cleared after them.
  LinhaPai pai;
  const std::string pedCli = p.pedido.TextoDe("PED_CLI");
  for (const F::salesOrderItemEntity* linha : pedido.items()) {
    if (linha->product_type() == "configurable") {
      pai = {Valor(linha->price()), Valor(linha->original_price()),
             Valor(linha->discount_amount())};
      continue;
    }
    // Lines of any type other than configurable and simple are skipped.
    if (linha->product_type() != "simple") continue;
    ProdutoERP produto;
    // One unknown product drops the whole order.
    if (!BuscaProdutoERP(linha->product_id(), produto))
      throw PedidoIgnorado("Produto ID " + rtl::ValueExcerpt(linha->product_id()) +
                           " não encontrado no ERP Jov.");
    const double qtde = Valor(linha->qty_ordered());
    const double preco = Valor(linha->price());
    const double original = Valor(linha->original_price());
    const double desconto = Valor(linha->discount_amount());
    // The unit price is the line's own, else the parent's, else the ERP's.
    double valor = preco > 0 ? preco : pai.preco > 0 ? pai.preco : produto.preco;
    // In the test's order, the configurable line has price 49.9, original 59.9 and discount 9.8,
    // and the simple line has qty 2 and price 0. So valor starts at 49.9, valorOriginal is 59.9,
    // and the parent's discount gives (2*49.9 - 9.8)/2 = 45.
    const double valorOriginal = original > 0    ? original
                                 : pai.preco > 0 ? pai.precoOriginal
                                                 : produto.preco;
    // A line of no quantity has no unit price to take a discount from.
    if (qtde > 0 && desconto > 0)
      valor = (qtde * preco - desconto) / qtde;
    else if (qtde > 0 && pai.desconto > 0)
      valor = (qtde * pai.preco - pai.desconto) / qtde;
    LinhaCDS& item = p.itens.emplace_back();
    item.Texto("CODIGO", produto.codigo);
    item.Texto("COR", produto.cor);
    item.Texto("TAM", produto.tam);
    item.Numero("QTDE", qtde);
    item.Numero("PRECO", valor);
    item.Numero("PRECO_ORIG", valorOriginal);
    // A zero-quantity item is still added and is only logged as an error.
    if (qtde == 0)
      RegistraLog("Item com quantidade zerada: Pedido: " + pedCli + "| Item : " + produto.codigo +
                      " - " + produto.cor + " - " + produto.tam,
                  "E");
  }
}
