// The Dravi order return: invoiced orders become "faturado", shipped ones "complete" with a
// shipment and its tracking number, delivered ones "entregue"; each phase acts only on
// orders whose store status is the one before its own, so each report is sent once.
#include "integracao/ConsultaSQL.h"
#include "jovlib/db/JovQuery.h"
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
    const std::string pedCli = Campo(*q, "PED_CLI"), numero = Campo(*q, "NUMERO"),
                      documento = Campo(*q, "DOCUMENTO");
    auto pedido = PedidoSite(
        pedCli, "Nao foi possivel carregar as informacoes do pedido " + pedCli + " Retorno ", flag);
    if (!pedido || rtl::UpperCase(pedido->status()) != "FATURADO") continue;
    try {
      FServer->salesOrderShipmentGetCarriers(FSessionID, pedCli);
      flag = true;
    } catch (const std::exception& e) {
      FalhaSoap("Nao foi possivel carregar os tipos de entrega do pedido " + pedCli + ". ", e);
      flag = false;
    }
    const std::string comentario = "Documento: " + documento + " " + "Pedido: " + numero;
    try {
      if (!FServer->salesOrderAddComment(FSessionID, pedCli, "complete", comentario, "1")) {
        // Still "faturado": the next pass comments again, and only then ships.
        RegistraLog(
            "Nao foi possivel alterar o status do pedido " + numero + " de faturado para enviado",
            "E");
        continue;
      }
      RegistraLog("Alterado o status do pedido " + numero + " de faturado para enviado", "I");
    } catch (const std::exception& e) {
      FalhaSoap(
          "Nao foi possivel alterar o status do pedido " + numero + " de faturado para enviado : ",
          e);
      flag = false;
      continue;
    }
    try {
      const std::string remessa =
          FServer->salesOrderShipmentCreate(FSessionID, pedCli, {}, documento, 0, 0);
      FServer->salesOrderShipmentAddTrack(
          FSessionID, remessa, Transportadora(pedido->shipping_method()), "ENTREGA", documento);
      FServer->salesOrderShipmentAddComment(FSessionID, remessa,
                                            "Entrega prevista: " + Campo(*q, "ENTREGA"), "", "");
      if (!rtl::Trim(remessa).empty())
        RegistraLog("Incluído o rastreio " + documento + " do pedido " + numero, "I");
    } catch (const std::exception& e) {
      FalhaSoap("Nao foi possível incluir o rastreio no pedido ID " + numero +
                    " de faturado para enviado : ",
                e);
      flag = false;
    }
  }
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
