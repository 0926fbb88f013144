/*
 * Runs a pass against a Magento 1 store through the WS-I port of untMagentoSoap_Tarsi.
 * ConectaEndereco opens the session and, when colours are exported, loads the colour options.
 * BuscaDados keeps the list of orders of the settings' status in FLstPedidos, and CarregaCDS reads
 * each of those orders in full and maps its customer, header and simple items. GravaRetorno finds
 * invoiced orders in the ERP and writes each invoice back to the store as an order comment. Every
 * request carries FSessionID over the shared port FServer, so the other steps depend on the
 * session the connection step opens.
 */
#include "plataformas/magentosoap/TMagento.h"

#include <cmath>

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "net/soap/RemoteInterface.h"
#include "plataformas/magentosoap/TextoMagento.h"
#include "rtl/Strings.h"
#include "untMagentoSoap_Tarsi.h"

namespace T = untMagentoSoap_Tarsi;
using plataformas::LinhaCDS;
using plataformas::PedidoIgnorado;
using plataformas::PedidoMapeado;
using plataformas::magentosoap::IdInteiro;
using plataformas::magentosoap::JuntaNome;
using plataformas::magentosoap::Normaliza;

TMagento::TMagento() = default;

TMagento::~TMagento() { Sai<T::endSessionParam>(FServer); }

bool TMagento::ConectaEndereco() {
  // Entra opens the session on the WS-I port with loginParam. The callback loads the store's
  // colour options into FLstCores only when colours and sizes are exported.
  return Entra<T::loginParam>(FServer, "Mage_Api_Model_Server_Wsi_HandlerPort",
                              "Inicio da conexão da API", "Erro na conexão da API ", [this] {
                                if (FbExpCoresTamanhos) CarregaOpcoesAtributo("color", FLstCores);
                              });
}

bool TMagento::BuscaDados() {
  RegistraLog("Inicio da busca de dados pedidos", "I");
  bool resposta = false;
  try {
    // The list is cleared first, so a failing list call leaves it null and CarregaCDS then imports
    // nothing rather than a previous pass's orders.
    FLstPedidos.reset();
    T::salesOrderListRequestParam lista;
    lista.sessionId() = FSessionID;
    lista.filters() = std::make_unique<T::filters>();
    // There is a single filter entry: the store status must equal the settings' FStatusPed.
    T::associativeArray filtro;
    filtro.push_back(std::make_unique<T::associativeEntity>());
    filtro[0]->key() = "status";
    filtro[0]->value() = FStatusPed;
    lista.filters()->Setfilter(std::move(filtro));
    FLstPedidos = FServer->salesOrderList(lista);
    // An empty list is only logged; the step still answers true.
    if (FLstPedidos->result().empty())
      RegistraLog("Nenhum pedido para importar com o status " + FStatusPed, "I");
    resposta = true;
  } catch (const std::exception& e) {
    // resposta stays false on this path.
    FalhaSoap("Não foi possível buscar os dados. Exceção ", e);
  }
  RegistraLog("Término da busca de dados pedidos", "I");
  return resposta;
}

bool TMagento::CarregaCDS() {
  std::vector<std::string> ids;
  // FLstPedidos is null when BuscaDados failed, so the id list is then empty.
  if (FLstPedidos)
    for (const T::salesOrderListEntity* entrada : FLstPedidos->result())
      ids.push_back(entrada->increment_id());
  return ImportaPedidosSoap(ids,
                            {"Inicio da importação dos dados da API",
                             "Não foi possível importar os dados da API. Exceção ",
                             "Término da importação dos dados da API"},
                            [this](const std::string& id, const std::string& chave) {
                              T::salesOrderInfoRequestParam info;
                              info.sessionId() = FSessionID;
                              info.orderIncrementId() = id;
                              // Each order is fetched again in full by its increment id.
                              // PedidoLido receives the possibly null result together with the id.
                              auto resultado = FServer->salesOrderInfo(info);
                              const T::salesOrderEntity& pedido =
                                  PedidoLido(resultado->result().get(), id);
                              RegistraLog("Lendo pedido da API " + id, "I");
                              AnexaPedido(MapeiaPedido(pedido, chave));
                            });
}

void TMagento::LeCliente(const T::salesOrderEntity& pedido, PedidoMapeado& p) {
  // A guest is no store customer: the order names it.
  if (Convidado(pedido)) {
    ClienteDoPedido(pedido, p, false);
    return;
  }
  const std::string& idCliente = pedido.customer_id();
  const std::string falha = "Não foi possível fazer a leitura do cliente do pedido " +
                            pedido.increment_id() + " ID " + idCliente + ". Exceção ";
  std::unique_ptr<T::customerCustomerInfoResponseParam> resposta;
  try {
    T::customerCustomerInfoRequestParam info;
    info.sessionId() = FSessionID;
    // IdInteiro turns the order's text customer id into the integer that the request takes.
    info.customerId() = IdInteiro(idCliente);
    resposta = FServer->customerCustomerInfo(info);
  } catch (const std::exception& e) {
    // A failing customer call is rethrown as PedidoIgnorado naming the order and customer ids, and
    // so is an empty result just below.
    throw PedidoIgnorado(falha + Mensagem(e));
  }
  const T::customerCustomerEntity* cliente = resposta->result().get();
  if (!cliente) throw PedidoIgnorado(falha + "cliente não encontrado");
  p.cliente.Texto("CNPJ", integracao::SoNumeros(cliente->taxvat()));
  p.cliente.Texto("NOME",
                  JuntaNome(cliente->firstname(), cliente->middlename(), cliente->lastname()));
  T::customerAddressListRequestParam lista;
  lista.sessionId() = FSessionID;
  lista.customerId() = cliente->customer_id();
  // The address list call sits outside the try, so its exceptions leave as thrown and are not
  // turned into PedidoIgnorado. Only the first address is used, and nothing is filled when the
  // list is empty.
  auto enderecos = FServer->customerAddressList(lista);
  if (!enderecos->result().empty()) {
    const T::customerAddressEntityItem* e = enderecos->result().front();
    PreencheEnderecos({{e->street(), e->postcode(), e->telephone(), e->city()}}, p, false);
  }
  p.cliente.Texto("EMAIL", cliente->email());
}

PedidoMapeado TMagento::MapeiaPedido(const T::salesOrderEntity& pedido, const std::string& chave) {
  PedidoMapeado p;
  p.chave = chave;
  // The customer is read first, so an order whose customer cannot be read raises before any header
  // or item is mapped.
  LeCliente(pedido, p);
  LinhaCDS& c = p.pedido;
  c.Data("DTDIGITA", integracao::DataISO(pedido.created_at()));
  // DT_EMISSAO takes the store's last update time, not the creation time.
  c.Data("DT_EMISSAO", integracao::DataISO(pedido.updated_at()));
  c.Texto("PED_CLI", chave);
  // Taking the absolute value keeps VLR_DESC non-negative whatever sign the store sends: both
  // -12.5 and 12.5 give 12.5.
  c.Numero("VLR_DESC", std::fabs(Valor(pedido.discount_amount())));
  const double frete = Valor(pedido.shipping_amount());
  c.Numero("FRETE", frete);
  // CIF is "1" when the freight is zero and "2" otherwise.
  c.Texto("CIF", frete == 0 ? "1" : "2");
  for (const T::salesOrderItemEntity* linha : pedido.items()) {
    // Only lines of type "simple" become items; lines of every other type are skipped.
    if (linha->product_type() != "simple") continue;
    std::string codigo, cor, tam;
    integracao::SeparaCodigo(linha->sku(), codigo, cor, tam);
    ConfereItem(linha->sku(), codigo, cor, tam);
    LinhaCDS& item = p.itens.emplace_back();
    item.Texto("CODIGO", codigo);
    item.Texto("COR", cor);
    item.Texto("TAM", tam);
    const double qtde = Valor(linha->qty_ordered());
    item.Numero("QTDE", qtde);
    item.Numero("PRECO_ORIG", Valor(linha->original_price()));
    item.Numero("PRECO", Valor(linha->price()));
    // The "0" prefix makes an empty percent come out as "0".
    item.Texto("DESCONTO", "0" + Normaliza(linha->discount_percent()));
    // A zero quantity is logged as an error, but the item is still kept.
    if (qtde == 0)
      RegistraLog("Item com quantidade zerada. Pedido " + chave + " Item " + codigo + " - " + cor +
                      " - " + tam,
                  "E");
  }
  return p;
}

bool TMagento::GravaRetorno() {
  // With tracking export off, the phase does nothing and answers true.
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da gravação do retorno", "I");
  bool resposta = true;
  try {
    auto query = NovaQuery();
    // The query selects orders whose PED_CLI is exactly nine characters long, joined to their
    // invoices. An invoice counts only if it has an NFe key, IMPRESSO other than 'C', and an issue
    // date from FDataInicial - 1 on.
    integracao::DefineSQL(
        *query,
        {"SELECT P.PED_CLI, N.FATURA, N.CHAVE_NFE, P.NUMERO ", "FROM " + DBLocal("PEDIDO") + " P ",
         "JOIN " + DBLocal("NOTA") + " N ON P.NOTA = N.FATURA", "WHERE CHAR_LENGTH(P.PED_CLI) = 9",
         "AND N.IMPRESSO <> 'C' AND N.DT_EMISSAO >= :DATA", "AND N.CHAVE_NFE IS NOT NULL"});
    query->ParamByName("DATA").SetAsDateTime(FDataInicial - 1);
    query->Open();
    // resposta is passed by reference, so one failing invoice turns the phase's answer false while
    // the loop goes on to the rest.
    for (; !query->Eof(); query->Next())
      RetornaNota(query->FieldByName("PED_CLI").AsString(), query->FieldByName("FATURA").AsString(),
                  query->FieldByName("CHAVE_NFE").AsString(),
                  query->FieldByName("NUMERO").AsString(), resposta);
  } catch (const std::exception& e) {
    // Only a failure of the query itself lands here; per-invoice failures are handled inside
    // RetornaNota.
    RegistraLog("Não foi possível abrir a consulta das notas. Exceção " + Mensagem(e), "E");
    resposta = false;
  }
  RegistraLog("Término da gravação do retorno", "I");
  return resposta;
}

void TMagento::RetornaNota(const std::string& pedCli, const std::string& fatura,
                           const std::string& chave, const std::string& numero, bool& resposta) {
  std::string status;
  try {
    T::salesOrderInfoRequestParam info;
    info.sessionId() = FSessionID;
    info.orderIncrementId() = pedCli;
    auto pedido = FServer->salesOrderInfo(info);
    status = PedidoLido(pedido->result().get(), pedCli).status();
  } catch (const std::exception& e) {
    // The invoice waits for the next pass, which asks again.
    FalhaSoap("Não foi possível ler o status do pedido " + pedCli + "; a NFe do Pedido " +
                  numero + " aguarda a próxima passagem. Exceção ",
              e);
    resposta = false;
    return;
  }
  // Only orders still in "processing" get the comment, so an order this step has already moved to
  // "complete" is not commented again.
  if (status != "processing") return;
  try {
    T::salesOrderAddCommentRequestParam comentario;
    comentario.sessionId() = FSessionID;
    comentario.orderIncrementId() = pedCli;
    // The same comment call also moves the order to "complete", with notify set to 1.
    comentario.status() = "complete";
    comentario.Setnotify(1);
    comentario.Setcomment("Nota Fiscal: " + fatura + " " + "Chave : " + chave + " " +
                          "url : " + kPortalNFe + " " + "Pedido: " + numero);
    // A result other than 1 is logged, but it leaves resposta unchanged.
    if (FServer->salesOrderAddComment(comentario)->result() != 1)
      RegistraLog("Não foi possível gravar a NFe no Pedido " + numero, "E");
  } catch (const std::exception& e) {
    FalhaSoap("Não foi possível gravar a NFe no Pedido " + numero + ". Exceção ", e);
    resposta = false;
  }
}
