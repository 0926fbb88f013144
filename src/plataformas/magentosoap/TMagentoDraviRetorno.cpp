// The Dravi order return: invoiced orders become "faturado", shipped ones "complete" with a
// shipment and its tracking number, delivered ones "entregue"; each phase acts only on
// orders whose store status is the one before its own, so each report is sent once. A
// shipment or track that did not go after the "complete" comment is kept due by a mark in
// LOG_INTEGRACAO and sent at a later pass, once, after asking the store what it holds.
#include "integracao/ConsultaSQL.h"
#include "jovlib/db/JovQuery.h"
#include "net/soap/SoapError.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/magentosoap/TMagentoDravi.h"
#include "rtl/Strings.h"

namespace D = untMagentoSOAPDravi;

namespace {

std::string Campo(const db::TJovQuery& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// The carrier of a shipping method: without its last "_" and what follows.
std::string Transportadora(const std::string& metodo) {
  const std::size_t p = metodo.rfind('_');
  return p == std::string::npos ? metodo : metodo.substr(0, p);
}

}  // namespace

std::unique_ptr<db::TJovQuery> TMagentoDravi::ConsultaRetorno(
    const std::vector<std::string>& linhas, const std::string& colecao, const std::string& alias,
    int dias, const std::string& ordem) {
  auto query = NovaQuery();
  for (const std::string& l : linhas) query->SQL().Add(l);
  if (!colecao.empty()) query->SQL().Add("AND " + alias + ".COLECAO = :COLECAO");
  if (!ordem.empty()) query->SQL().Add(ordem);
  query->ParamByName("DATA").SetAsDateTime(FDataInicial - dias);
  if (!colecao.empty()) query->ParamByName("COLECAO").SetAsString(colecao);
  query->Open();
  return query;
}

std::unique_ptr<D::salesOrderEntity> TMagentoDravi::PedidoSite(const std::string& pedCli,
                                                               const std::string& falha,
                                                               bool& flag) {
  try {
    auto pedido = FServer->salesOrderInfo(FSessionID, pedCli);
    PedidoLido(pedido.get(), pedCli);
    flag = true;
    return pedido;
  } catch (const std::exception& e) {
    FalhaSoap(falha, e);
    flag = false;
    return nullptr;
  }
}

bool TMagentoDravi::GravaRetorno() {
  const std::string colecao = plataformas::ColecaoPadrao(FDadosPadraoPed);
  RegistraLog("Inicio da gravacao do retorno", "I");
  bool flag = true;
  FaseFaturados(colecao, flag);
  FaseEnviados(colecao, flag);
  FaseEntregues(colecao, flag);
  RegistraLog("Fim da Gravacao do Retorno", "I");
  return flag;
}

void TMagentoDravi::FaseFaturados(const std::string& colecao, bool& flag) {
  flag = true;
  std::unique_ptr<db::TJovQuery> q;
  try {
    q = ConsultaRetorno(
        {"SELECT P.PED_CLI, N.FATURA, N.CHAVE_NFE, P.NUMERO", "FROM " + DBLocal("PEDIDO") + " P",
         "JOIN " + DBLocal("NOTA") + " N ON P.NOTA = N.FATURA", "WHERE CHAR_LENGTH(P.PED_CLI) >= 9",
         "AND N.IMPRESSO <> 'C' AND N.DT_EMISSAO >= :DATA", "AND N.CHAVE_NFE IS NOT NULL"},
        colecao, "P", 1);
  } catch (const std::exception& e) {
    RegistraLog("Nao foi possivel carregar a estrutura do SQL de status faturado. " + Mensagem(e),
                "E");
    flag = false;
    return;
  }
  for (; !q->Eof(); q->Next()) {
    const std::string pedCli = Campo(*q, "PED_CLI"), numero = Campo(*q, "NUMERO");
    auto pedido = PedidoSite(
        pedCli, "Nao foi possivel carregar as informacoes do pedido: " + pedCli + " Retorno ",
        flag);
    if (!pedido || rtl::UpperCase(pedido->status()) != "PROCESSING") continue;
    const std::string comentario = "Nota Fiscal: " + Campo(*q, "FATURA") + " " +
                                   "Chave : " + Campo(*q, "CHAVE_NFE") + " " +
                                   "url : " + kPortalNFe + " " + "Pedido: " + numero;
    try {
      if (FServer->salesOrderAddComment(FSessionID, pedCli, "faturado", comentario, "1"))
        RegistraLog("Atualizado status da NF-e no pedido " + numero, "I");
      else
        RegistraLog("Nao foi possivel gravar a NF-e no pedido " + numero, "E");
    } catch (const std::exception& e) {
      FalhaSoap("Erro na gravacao da NF-e no pedido " + numero + ": ", e);
      flag = false;
    }
  }
}

void TMagentoDravi::FaseEnviados(const std::string& colecao, bool& flag) {
  flag = true;
  std::unique_ptr<db::TJovQuery> q;
  try {
    q = ConsultaRetorno(
        {"SELECT TRANS_RAST.CODTRAN, PED.PED_CLI, NOTA.FATURA, NOTA.CHAVE_NFE, PED.NUMERO,",
         "TRANS_RAST.DOCUMENTO, PED.ENTREGA", "FROM " + DBLocal("PEDIDO") + " PED ",
         "INNER JOIN " + DBLocal("NOTA") + " NOTA ON (PED.NOTA = NOTA.FATURA)",
         "INNER JOIN " + DBLocal("TRANS_RASTREIO") + " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA)",
         "WHERE CHAR_LENGTH(PED.PED_CLI) >= 9", "AND NOTA.IMPRESSO <> 'C'",
         "AND NOTA.DT_EMISSAO >= :DATA",
         "AND (TRANS_RAST.CODIGO = '00' OR TRANS_RAST.CODIGO = '000')",
         "AND NOTA.CHAVE_NFE IS NOT NULL"},
        colecao, "PED", 31);
  } catch (const std::exception& e) {
    RegistraLog("Nao foi possivel carregar a estrutura do SQL de status enviando. " + Mensagem(e),
                "E");
    flag = false;
    return;
  }
  for (; !q->Eof(); q->Next()) {
    const std::string pedCli = Campo(*q, "PED_CLI"), numero = Campo(*q, "NUMERO");
    auto pedido = PedidoSite(
        pedCli, "Nao foi possivel carregar as informacoes do pedido " + pedCli + " Retorno ", flag);
    if (!pedido) continue;
    const Remessa remessa{*pedido, pedCli, numero, Campo(*q, "DOCUMENTO"), Campo(*q, "ENTREGA")};
    const std::string status = rtl::UpperCase(pedido->status());
    if (status == "FATURADO") {
      EnviaStatusEnviado(remessa, flag);
    } else if (status == "COMPLETE" && MarcaPendente(RegistroRemessa(remessa))) {
      // Commented "complete" at an earlier pass whose shipment or track did not go.
      if (!EnviaRemessa(remessa)) flag = false;
    }
  }
}

plataformas::ConectorRest::Criacao TMagentoDravi::RegistroRemessa(const Remessa& r) {
  return {r.pedCli, "Envio de Remessa", "A remessa do pedido " + r.numero};
}

// The "complete" comment, then the shipment with its track. The shipment is marked due
// before the comment leaves: once the store may have taken the comment the order leaves
// the "faturado" list, and the mark is what brings its shipment back at a later pass.
void TMagentoDravi::EnviaStatusEnviado(const Remessa& r, bool& flag) {
  try {
    FServer->salesOrderShipmentGetCarriers(FSessionID, r.pedCli);
    flag = true;
  } catch (const std::exception& e) {
    FalhaSoap("Nao foi possivel carregar os tipos de entrega do pedido " + r.pedCli + ". ", e);
    flag = false;
  }
  const Criacao registro = RegistroRemessa(r);
  if (!MarcaCriacao(registro)) {
    flag = false;
    return;
  }
  const std::string comentario = "Documento: " + r.documento + " " + "Pedido: " + r.numero;
  try {
    if (!FServer->salesOrderAddComment(FSessionID, r.pedCli, "complete", comentario, "1")) {
      // Still "faturado": the next pass comments again, and only then ships.
      RegistraLog(
          "Nao foi possivel alterar o status do pedido " + r.numero + " de faturado para enviado",
          "E");
      CriacaoGravada(registro);
      return;
    }
    RegistraLog("Alterado o status do pedido " + r.numero + " de faturado para enviado", "I");
  } catch (const std::exception& e) {
    FalhaSoap(
        "Nao foi possivel alterar o status do pedido " + r.numero + " de faturado para enviado : ",
        e);
    flag = false;
    // A fault or a request that never left leaves the order "faturado"; any other failure
    // may have moved it on, and the mark then stays for the next pass.
    if (dynamic_cast<const soap::SoapFault*>(&e) || dynamic_cast<const soap::SoapNotSent*>(&e))
      CriacaoGravada(registro);
    return;
  }
  if (!EnviaRemessa(r)) flag = false;
}

// The order's shipment and its track, each created only when the store lacks it (asked
// first, so a create whose reply was lost is not made twice). True when both are there:
// the order's mark then goes; otherwise it stays for the next pass.
bool TMagentoDravi::EnviaRemessa(const Remessa& r) {
  const std::string prefixo = "Nao foi possível incluir o rastreio no pedido ID " + r.numero +
                              " de faturado para enviado : ";
  std::string remessa;
  bool rastreado = false;
  try {
    remessa = RemessaDoPedido(r, rastreado);
    if (!rastreado && remessa.empty())
      remessa = FServer->salesOrderShipmentCreate(FSessionID, r.pedCli, {}, r.documento, 0, 0);
    if (!rastreado)
      FServer->salesOrderShipmentAddTrack(
          FSessionID, remessa, Transportadora(r.pedido.shipping_method()), "ENTREGA", r.documento);
  } catch (const std::exception& e) {
    RecusaSoap(prefixo, e, r.pedCli, kEventoRastreio);
    return false;
  }
  if (!rastreado) {
    try {
      FServer->salesOrderShipmentAddComment(FSessionID, remessa, "Entrega prevista: " + r.entrega,
                                            "", "");
    } catch (const std::exception& e) {
      FalhaSoap(prefixo, e);
    }
    if (!rtl::Trim(remessa).empty())
      RegistraLog("Incluído o rastreio " + r.documento + " do pedido " + r.numero, "I");
  }
  CriacaoGravada(RegistroRemessa(r));
  FalhaSuperada(r.pedCli, Plataforma(), kEventoRastreio,
                "Incluido o rastreio no pedido " + r.pedCli);
  return true;
}

// The increment id of the shipment the store holds for the order ("" when none), and
// whether it already carries the track of `r.documento`.
std::string TMagentoDravi::RemessaDoPedido(const Remessa& r, bool& rastreado) {
  const std::string id = rtl::Trim(r.pedido.order_id());
  const auto filtros = plataformas::FiltroSoap<D::filters>(
      {id.empty() ? std::array<std::string, 3>{"order_increment_id", "eq", r.pedCli}
                  : std::array<std::string, 3>{"order_id", "eq", id}});
  std::string remessa;
  for (const D::salesOrderShipmentEntity* s :
       FServer->salesOrderShipmentList(FSessionID, filtros.get()))
    if (id.empty() ? s->order_increment_id() == r.pedCli : rtl::Trim(s->order_id()) == id)
      remessa = s->increment_id();
  if (remessa.empty()) return remessa;
  const auto info = FServer->salesOrderShipmentInfo(FSessionID, remessa);
  if (info)
    for (const D::salesOrderShipmentTrackEntity* t : info->tracks())
      if (rtl::Trim(t->number()) == rtl::Trim(r.documento)) rastreado = true;
  return remessa;
}

void TMagentoDravi::FaseEntregues(const std::string& colecao, bool& flag) {
  flag = true;
  std::unique_ptr<db::TJovQuery> q;
  try {
    q = ConsultaRetorno(
        {"SELECT PED.NUMERO, PED.PED_CLI, PED.NOTA, TRANS_RAST.CODIGO, PED.DTDIGITA, "
         "TRANS_RAST.DATA,",
         "TRANS_RAST.DOCUMENTO", "FROM " + DBLocal("PEDIDO") + " PED ",
         "INNER JOIN " + DBLocal("TRANS_RASTREIO") + " TRANS_RAST ON (PED.NOTA = TRANS_RAST.NOTA)",
         "WHERE CHAR_LENGTH(PED.PED_CLI) >= 9", "AND TRANS_RAST.DATA >= :DATA",
         "AND TRANS_RAST.CODIGO = '01'"},
        colecao, "PED", 31, "ORDER BY PED.NUMERO");
  } catch (const std::exception& e) {
    RegistraLog("Nao foi possivel carregar a estrutura do SQL do status entregue. " + Mensagem(e),
                "E");
    flag = false;
    return;
  }
  for (; !q->Eof(); q->Next()) {
    const std::string pedCli = Campo(*q, "PED_CLI"), numero = Campo(*q, "NUMERO");
    auto pedido = PedidoSite(
        pedCli,
        "Nao foi possivel carregar as informacoes do pedido " + pedCli + " status entregue. ",
        flag);
    if (!pedido || pedido->status() != "complete") continue;
    const std::string comentario =
        "Documento: " + Campo(*q, "DOCUMENTO") + " " + "Pedido: " + numero;
    try {
      if (FServer->salesOrderAddComment(FSessionID, pedCli, "entregue", comentario, "1"))
        RegistraLog("Alterado o status do pedido " + numero + " de enviado para entregue", "I");
      else
        RegistraLog(
            "Nao foi possivel alterar o status do pedido " + numero + " de enviado para entregue",
            "E");
    } catch (const std::exception& e) {
      FalhaSoap(
          "Nao foi possivel alterar o status do pedido " + numero + " de enviado para entregue  : ",
          e);
      flag = false;
    }
  }
}
